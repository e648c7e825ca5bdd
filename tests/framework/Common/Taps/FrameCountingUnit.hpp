/*
 * Provides an audio unit whose samples tell which frame they belong to, so a tap test can read
 * gaps, order and time straight from the recorded values. frameCountingNode registers the unit's
 * class under a description, instantiates it from that description and wraps the result in a node.
 */
#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <memory>

namespace taptest {

// A unit without inputs whose every channel counts frames: sample time + frame index.
class FrameCountingUnit : public AUAudioUnit {
public:
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            allocationFlag(), AUAudioUnitBusType::output,
            std::vector{*AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 2))});
        return {};
    }
    // The sample time is that of the cycle's first frame: a cycle at 512 writes 512, 513 and so on
    // to each channel. A float holds whole numbers exactly up to 16777216; past that the steady
    // rise by one is lost.
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent*,
                            AURenderPullInputBlock) noexcept override {
        for (std::uint32_t c = 0; c < out->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < frames; ++f)
                out->channel(c)[f] = static_cast<float>(timeStamp->mSampleTime + f);
        return noErr;
    }

private:
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
};

// A node of a fresh frame-counting unit, attached to the facade's engine.
inline std::shared_ptr<VLNode> frameCountingNode() {
    const AudioComponentDescription d{platform::fourCharCode("augn"), platform::fourCharCode("fcnt"),
                                      platform::fourCharCode("Test"), 0, 0};
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<FrameCountingUnit>, d, "Frame counting", 1);
    std::shared_ptr<AVAudioUnit> made;
    // made is read right after this call, so the handler must have run by the time it returns.
    AVAudioUnit::instantiate(d, 0, [&](auto node, auto) { made = node; });
    return VLNode::withAvAudioUnit(made, true);
}

} // namespace taptest
