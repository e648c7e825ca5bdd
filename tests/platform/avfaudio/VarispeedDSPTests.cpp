#include "platform/avfaudio/VarispeedDSP.hpp"

#include "platform/avfaudio/AVAudioUnitVarispeed.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/soundpipe/Spectrum.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace effecttest;

// Renders a varispeed unit cycle by cycle from a stereo signal it may pull at any count,
// keeping the output of channel 0 and the count of every pull.
struct PullRenderer {
    AVAudioUnitVarispeed unit;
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

TEST(VarispeedDSP, RateOneIsTheIdentityBitForBit) {
    const auto x = sine(441, 4096);
    PullRenderer r(x);
    for (int i = 0; i < 16; ++i) r.render(256);
    EXPECT_EQ(r.output, x);
    for (auto count : r.pulls) EXPECT_EQ(count, 256u);
}

TEST(VarispeedDSP, PullsRateTimesTheFramesWithTheFractionCarried) {
    struct Case {
        float rate;
        std::uint32_t frames;
    };
    for (const auto& c : {Case{1.5f, 100}, Case{0.3f, 256}, Case{4.0f, 77}, Case{0.25f, 1}, Case{2.7f, 333}}) {
        PullRenderer r(sine(300, 100000));
        r.unit.setRate(c.rate);
        for (int k = 1; k <= 40; ++k) {
            r.render(c.frames); // a cycle that needs no whole input frame pulls nothing
            EXPECT_EQ(r.read, static_cast<std::size_t>(std::floor(double(c.rate) * c.frames * k + 1e-9))) << c.rate;
        }
        for (auto count : r.pulls) EXPECT_LE(count, static_cast<std::uint32_t>(std::ceil(c.rate * c.frames))) << c.rate;
    }
}

TEST(VarispeedDSP, RateTwoDoublesTheToneAndRendersWithoutAllocating) {
    PullRenderer r(sine(441, 200000));
    r.unit.setRate(2.0f);
    r.render(256);
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 63; ++i) r.render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    const std::vector<float> tail(r.output.end() - 8192, r.output.end());
    EXPECT_NEAR(sptest::peakFrequency(sptest::magnitudes(tail), kRate), 882.0, 2.0);
}

TEST(VarispeedDSP, SlowingDownHalvesThePitchAndTheUnitClampsTheRate) {
    PullRenderer r(sine(1000, 100000));
    r.unit.setRate(0.5f);
    for (int i = 0; i < 64; ++i) r.render(256);
    const std::vector<float> tail(r.output.end() - 8192, r.output.end());
    EXPECT_NEAR(sptest::peakFrequency(sptest::magnitudes(tail), kRate), 500.0, 2.0);
    r.unit.setRate(10.0f);
    EXPECT_FLOAT_EQ(r.unit.rate(), 4.0f);
}

} // namespace
