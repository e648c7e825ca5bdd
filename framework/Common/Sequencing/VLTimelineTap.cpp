/*
 * Drives a timeline from a unit's render notifications. Both factories end in initWithAudioUnit,
 * which reads the format of output bus 0, sets up the timeline and registers a render observer.
 * Each matching notification then passes from the observer through VLTimelineRender to the
 * trampoline and on to the caller's block. The tap and the observer share one State, and the
 * timeline is given a raw pointer to it.
 */
#include "framework/Common/Sequencing/VLTimelineTap.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cstdio>

struct VLTimelineTap::State {
    VLTimeline timeline;
    VLTimelineFormat asbd;
    VLTimelineBlock block;
    std::atomic<AudioUnitRenderActionFlags> actionFlags{kAudioUnitRenderAction_PostRender};
    // Weak, so the tap does not prolong the unit's life; the destructor skips the removal when the
    // unit has gone first.
    std::weak_ptr<AUAudioUnit> unit;
    std::int64_t token = 0;

    // The timeline passes frames before offset, while the block takes offset before frames. Both
    // are 32-bit, so a mix-up would compile silently.
    static void trampoline(void* ref, const AudioTimeStamp* timeStamp, std::uint32_t frames, std::uint32_t offset,
                           AudioBufferList* ioData)
    {
        auto* state = static_cast<State*>(ref);
        if (state->block) state->block(&state->timeline, timeStamp, offset, frames, ioData);
    }
};

std::shared_ptr<VLTimelineTap> VLTimelineTap::initWithNode(const std::shared_ptr<AVAudioNode>& node,
                                                           VLTimelineBlock block)
{
    auto avUnit = std::dynamic_pointer_cast<AVAudioUnit>(node);
    if (!avUnit || !avUnit->auAudioUnit()) {
        const std::string name = node ? node->description() : std::string("nil");
        VLLog(name + " doesn't have an accessible audioUnit, can't set render notify!");
        return nullptr;
    }
    return initWithAudioUnit(avUnit->auAudioUnit(), std::move(block));
}

std::shared_ptr<VLTimelineTap> VLTimelineTap::initWithAudioUnit(const std::shared_ptr<AUAudioUnit>& unit,
                                                                VLTimelineBlock block)
{
    auto outputs = unit ? unit->outputBusses() : nullptr;
    auto bus = outputs ? (*outputs)[0] : nullptr;
    if (!bus) {
        char text[96];
        std::snprintf(text, sizeof text, "VLTimingTap initWithAudioUnit get kAudioUnitProperty_StreamFormat status = %i",
                      static_cast<int>(AUStatus::invalidProperty));
        VLLog(std::string(text));
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->asbd = VLTimelineFormat{bus->format().sampleRate(), bus->format().channelCount()};
    state->block = std::move(block);
    if (VLTimelineInit(&state->timeline, state->asbd, &State::trampoline, state.get()) != 0) {
        VLLog(std::string("VLTimelineTap could not create the timeline's record queue"));
        return nullptr;
    }
    state->unit = unit;
    // Registered last, because notifications may arrive at once and they use the timeline and
    // block without a lock. The captured pointer keeps State alive while the observer exists.
    state->token = unit->tokenByAddingRenderObserver(
        [state](AudioUnitRenderActionFlags flags, const AudioTimeStamp& timeStamp, AUAudioFrameCount frames,
                std::int64_t) {
            // With the post-render flag stored, the pre-render notification masks to 0 and is
            // skipped, so a cycle is not rendered twice.
            if ((flags & state->actionFlags.load(std::memory_order_relaxed)) != 0)
                VLTimelineRender(&state->timeline, &timeStamp, frames, nullptr);
        });
    return std::shared_ptr<VLTimelineTap>(new VLTimelineTap(std::move(state)));
}

VLTimelineTap::~VLTimelineTap()
{
    if (auto unit = state_->unit.lock()) unit->removeRenderObserver(state_->token);
}

VLTimeline* VLTimelineTap::timeline() const noexcept { return &state_->timeline; }

bool VLTimelineTap::preRender() const noexcept
{
    return state_->actionFlags.load(std::memory_order_relaxed) == kAudioUnitRenderAction_PreRender;
}

void VLTimelineTap::setPreRender(bool preRender) noexcept
{
    // The observer loads this at each notification, so a change takes effect at the next one.
    // Relaxed order is enough because the flag publishes no other data.
    state_->actionFlags.store(preRender ? kAudioUnitRenderAction_PreRender : kAudioUnitRenderAction_PostRender,
                              std::memory_order_relaxed);
}
