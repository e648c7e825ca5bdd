#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"

#include <functional>
#include <memory>

// A render-notify registration on an Audio Unit: its callback runs on the unit's render
// thread before and after every render call, with the unit's output list. Destroying
// the tap unregisters it and returns once no render call can reach the callback.
class VLRenderTap {
public:
    // The callback: (flags, time stamp, bus, frames, output list). Render thread; it must
    // not allocate, lock, log or wait.
    using RenderNotifyBlock = std::function<OSStatus(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                                     std::uint32_t bus, std::uint32_t frames, AudioBufferList* data)>;

    // A tap on `unit` calling `renderNotify` (none: the tap's own `renderNotifyBlock()`);
    // null, with a logged error, without a unit or when the unit refuses the notify. Control thread.
    static std::unique_ptr<VLRenderTap> initWithAudioUnit(AudioUnit unit, RenderNotifyBlock renderNotify = {});

    // The same on the Audio Unit behind `node`; null, with a logged error, when the node
    // has none. Control thread.
    static std::unique_ptr<VLRenderTap> initWithNode(const std::shared_ptr<VLNode>& node,
                                                     RenderNotifyBlock renderNotify = {});

    // Unregisters; returns once no render call can reach the callback. Control thread.
    virtual ~VLRenderTap();
    VLRenderTap(const VLRenderTap&) = delete;
    VLRenderTap& operator=(const VLRenderTap&) = delete;

    // The callback in use.
    const RenderNotifyBlock& renderNotify() const noexcept { return *block_; }
    // The callback a subclass supplies when none is given; the base has none.
    virtual RenderNotifyBlock renderNotifyBlock() const { return {}; }
    AudioUnit audioUnit() const noexcept { return unit_; }

    // The Audio Unit behind a node, or null.
    static AudioUnit audioUnitOf(const std::shared_ptr<VLNode>& node);

protected:
    VLRenderTap() = default;
    // Registers `renderNotify` (or `renderNotifyBlock()`) on `unit`; false, logged, on failure.
    bool attach(AudioUnit unit, RenderNotifyBlock renderNotify);

private:
    static OSStatus trampoline(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                               std::uint32_t bus, std::uint32_t frames, AudioBufferList* data);

    AudioUnit unit_ = nullptr;
    std::unique_ptr<RenderNotifyBlock> block_ = std::make_unique<RenderNotifyBlock>();
    bool registered_ = false;
};
