#pragma once

#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace effecttest {

// Renders a unit that pulls its own input cycle by cycle from a stereo signal it may pull at any count,
// keeping the output of channel 0 and the count of every pull.
template <class Unit>
struct PullRenderer {
    Unit unit;
    std::vector<float> signal;
    std::size_t read = 0;
    std::vector<std::uint32_t> pulls;
    std::vector<float> output;

    explicit PullRenderer(std::vector<float> source) : signal(std::move(source)) {
        pulls.reserve(4096); // the pull block records without allocating
        EXPECT_TRUE(unit.auAudioUnit()->allocateRenderResources().has_value());
    }

    void render(std::uint32_t frames) {
        std::vector<float> left(frames), right(frames);
        AudioBufferList out;
        out.mNumberBuffers = 2;
        out.mBuffers[0] = {1, frames * 4, left.data()};
        out.mBuffers[1] = {1, frames * 4, right.data()};
        AudioTimeStamp stamp{};
        auto pull = [this](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t count, std::int64_t,
                           AudioBufferList* input) -> OSStatus {
            pulls.push_back(count);
            for (std::uint32_t f = 0; f < count; ++f) {
                const float s = read + f < signal.size() ? signal[read + f] : 0.0f;
                input->channel(0)[f] = s;
                input->channel(1)[f] = -s;
            }
            read += count;
            return noErr;
        };
        AudioUnitRenderActionFlags flags = 0;
        {
            platform::RenderThreadScope scope;
            ASSERT_EQ(unit.auAudioUnit()->render(&flags, &stamp, frames, 0, &out, pull), noErr);
        }
        output.insert(output.end(), left.begin(), left.end());
    }
};

} // namespace effecttest
