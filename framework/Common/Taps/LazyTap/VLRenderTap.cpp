/*
 * Registers a callable as a render notify on an audio unit and removes it on destruction. Both
 * factories end in attach, which stores the callable in block_ and passes its address as the
 * context of trampoline, the function the unit calls. That address must stay the same from
 * registration to removal, as both calls name it.
 */
#include "framework/Common/Taps/LazyTap/VLRenderTap.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/AudioUnitRenderNotify.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cstdio>

std::unique_ptr<VLRenderTap> VLRenderTap::initWithAudioUnit(AudioUnit unit, RenderNotifyBlock renderNotify) {
    std::unique_ptr<VLRenderTap> tap(new VLRenderTap());
    if (!tap->attach(unit, std::move(renderNotify))) return nullptr;
    return tap;
}

std::unique_ptr<VLRenderTap> VLRenderTap::initWithNode(const std::shared_ptr<VLNode>& node,
                                                       RenderNotifyBlock renderNotify) {
    AudioUnit unit = audioUnitOf(node);
    if (!unit) {
        VLLog(node && node->avAudioUnitOrNode() ? node->avAudioUnitOrNode()->description() : std::string("nil"),
              "doesn't have an accessible audioUnit");
        return nullptr;
    }
    return initWithAudioUnit(unit, std::move(renderNotify));
}

AudioUnit VLRenderTap::audioUnitOf(const std::shared_ptr<VLNode>& node) {
    if (!node) return nullptr;
    // A node that is not an AVAudioUnit fails the cast and gives null, which initWithNode logs and
    // turns into a null tap.
    auto unitNode = std::dynamic_pointer_cast<AVAudioUnit>(node->avAudioUnitOrNode());
    return unitNode ? unitNode->audioUnit() : nullptr;
}

bool VLRenderTap::attach(AudioUnit unit, RenderNotifyBlock renderNotify) {
    if (!unit) {
        VLLog("VLRenderTap.initWithAudioUnit needs an audio unit");
        return false;
    }
    unit_ = unit;
    *block_ = renderNotify ? std::move(renderNotify) : renderNotifyBlock();
    // Reached with an empty block only when the fallback is empty too. Registration still goes
    // ahead, and trampoline then answers noErr.
    if (!*block_) VLLog("VLRenderTap.initWithAudioUnit - no render notify block!");
    // The block is stored before this call because the unit may invoke trampoline as soon as it is
    // added.
    const OSStatus status = AudioUnitAddRenderNotify(unit_, &VLRenderTap::trampoline, block_.get());
    if (status != noErr) {
        VLLog("VLRenderTap AudioUnitAddRenderNotify error", status);
        return false;
    }
    // Set only after a successful add, since the destructor relies on it to decide whether to
    // remove the notify.
    registered_ = true;
    return true;
}

VLRenderTap::~VLRenderTap() {
    if (!registered_) return;
    const OSStatus status = AudioUnitRemoveRenderNotify(unit_, &VLRenderTap::trampoline, block_.get());
    if (status != noErr) std::printf("VLRenderTap OSStatus %d %d\n", int(status), 52);
}

OSStatus VLRenderTap::trampoline(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                 std::uint32_t bus, std::uint32_t frames, AudioBufferList* data) {
    // Bound by reference, so the callable is not copied on the render thread.
    const auto& block = *static_cast<const RenderNotifyBlock*>(context);
    return block ? block(flags, timeStamp, bus, frames, data) : noErr;
}
