/*
 * Checks the varispeed unit, where one rate changes speed and pitch together: rate 2 turns 441 Hz
 * into 882 Hz. The tests render sines in cycles through a pull renderer and compare the output,
 * the running total of input frames read, and the size of each pull.
 */
#include "platform/avfaudio/VarispeedDSP.hpp"

#include "platform/avfaudio/AVAudioUnitVarispeed.hpp"
#include "platform/avfaudio/EffectRendering.hpp"
#include "platform/avfaudio/PullRenderer.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/soundpipe/Spectrum.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace effecttest;

using PullRenderer = effecttest::PullRenderer<AVAudioUnitVarispeed>;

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
            // The total is checked after each cycle, so a lost fraction shows up at once. At rate
            // 0.25 with 1 frame, cycles 1 to 3 leave the total at 0 and cycle 4 makes it 1.
            EXPECT_EQ(r.read, static_cast<std::size_t>(std::floor(double(c.rate) * c.frames * k + 1e-9))) << c.rate;
        }
        // No cycle may catch up with a larger pull: 2.7 * 333 is 899.1, so a pull is at most 900
        // frames.
        for (auto count : r.pulls) EXPECT_LE(count, static_cast<std::uint32_t>(std::ceil(c.rate * c.frames))) << c.rate;
    }
}

TEST(VarispeedDSP, RateTwoDoublesTheToneAndRendersWithoutAllocating) {
    PullRenderer r(sine(441, 200000));
    r.unit.setRate(2.0f);
    // This cycle comes before the watch, so allocations on the first render are not counted.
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
