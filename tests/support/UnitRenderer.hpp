#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testkit {

// Renders a unit's output bus 0 cycle by cycle from an input that a function fills, the way
// the engine pulls it: the input is rendered into the unit's own input buffers through the
// pull block, the output lands in buffers of the renderer.
class UnitRenderer {
public:
    using Source = std::function<float(std::uint32_t channel, std::int64_t frame)>;

    UnitRenderer(AUAudioUnit& unit, std::uint32_t channels, Source source)
        : unit_(unit), channels_(channels), source_(std::move(source)), output_(channels)
    {
        const auto allocated = unit_.allocateRenderResources();
        EXPECT_TRUE(allocated.has_value()) << (allocated ? "" : allocated.error().description());
    }

    // Renders `frames` frames; returns the status. Any thread (enters a render scope).
    OSStatus render(std::uint32_t frames)
    {
        AudioBufferList out;
        out.mNumberBuffers = channels_;
        for (std::uint32_t c = 0; c < channels_; ++c) {
            output_[c].resize(static_cast<std::size_t>(sampleTime_ + frames));
            out.mBuffers[c].mData = output_[c].data() + sampleTime_;
            out.mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
        AudioTimeStamp stamp{};
        stamp.mSampleTime = static_cast<double>(sampleTime_);
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        const std::int64_t start = sampleTime_;
        auto pull = [this, start](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t count, std::int64_t,
                                  AudioBufferList* input) -> OSStatus {
            for (std::uint32_t c = 0; c < input->mNumberBuffers; ++c)
                for (std::uint32_t f = 0; f < count; ++f) input->channel(c)[f] = source_(c, start + f);
            return 0;
        };
        AudioUnitRenderActionFlags flags = 0;
        OSStatus status;
        {
            platform::RenderThreadScope scope;
            status = unit_.render(&flags, &stamp, frames, 0, &out, pull);
        }
        sampleTime_ += frames;
        return status;
    }

    const std::vector<float>& output(std::uint32_t channel) const { return output_[channel]; }

private:
    AUAudioUnit& unit_;
    std::uint32_t channels_;
    Source source_;
    std::vector<std::vector<float>> output_;
    std::int64_t sampleTime_ = 0;
};

} // namespace testkit
