/*
 * Tests a modulated delay engine one frame at a time, so that the delay of both lines can be read
 * after each sample. render feeds a known signal, with the right side the negative of the left,
 * and collects the outputs and delays in a Rendered. The tests compare those outputs with the
 * input formula at a fixed delay, the delays with the expected sweep window, and a mono render at
 * mix zero with its input.
 */
#include "framework/core/VLModulatedDelay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// Depends on n alone, so a test can work out the input of any earlier frame again without storing
// it.
float signal(int n) { return std::sin(0.05f * static_cast<float>(n)) * 0.5f + 0.0001f * static_cast<float>(n % 97); }

struct Rendered {
    std::vector<float> left, right, leftDelay, rightDelay;
};

// The delay of a line after a push, in samples: the write index's lead over the read position.
float delayOf(const VeloraCore::AdjustableDelayLine& line) {
    double d = line.writeIndex - line.readPosition;
    // A difference of zero or less means that the write index has wrapped and the read position
    // has not. With a capacity of 1000, a write index of 10 and a read position of 950.5 give
    // -940.5 + 1000 = 59.5 samples.
    if (d <= 0.0) d += line.capacity;
    return static_cast<float>(d);
}

Rendered render(VLModulatedDelay& engine, int frames, std::uint32_t channels = 2) {
    Rendered r;
    // -9 lies far outside the signal's range, so it marks the samples that the engine never wrote.
    // The mono test relies on this.
    r.left.assign(frames, -9.0f);
    r.right.assign(frames, -9.0f);
    for (int n = 0; n < frames; ++n) {
        const float x[2] = {signal(n), -signal(n)};
        const float* in[2] = {&x[0], &x[1]};
        float* out[2] = {&r.left[n], &r.right[n]};
        engine.Render(channels, 1, in, out);
        r.leftDelay.push_back(delayOf(engine.leftLine()));
        r.rightDelay.push_back(delayOf(engine.rightLine()));
    }
    return r;
}

TEST(VLModulatedDelay, DepthZeroHoldsTheChorusAtTheWindowMiddleAndTheFlangerAtOneSample) {
    struct Case { const char* name; VLModulatedDelayType type; double delaySamples; };
    // 13.759 ms is the middle of the chorus window used in the sweep test: (3.518 + 24) / 2.
    const Case cases[] = {{"chorus at 13.759 ms", VLModulatedDelayType::chorus, 13.759 * 44.1},
                          {"flanger at its 0.441-sample floor, held at 1", VLModulatedDelayType::flanger, 1.0}};
    for (const Case& c : cases) {
        VLModulatedDelay engine(c.type);
        engine.init(2, kRate);
        engine.setDryWetMix(1.0f);
        const auto r = render(engine, 3000);
        // For the chorus the delay is 606.77 samples, so whole is 606 and frac about 0.77. The
        // expected output is then 0.23 of the input 606 frames back plus 0.77 of the one 607
        // frames back.
        const int whole = static_cast<int>(c.delaySamples);
        const auto frac = static_cast<float>(c.delaySamples - whole);
        // Earlier frames are skipped because the delay would still reach back to before the first
        // input.
        for (int n = whole + 2; n < 3000; ++n) {
            const float expected = (1.0f - frac) * signal(n - whole) + frac * signal(n - whole - 1);
            ASSERT_NEAR(r.left[n], expected, 2e-4f) << c.name << " frame " << n;
            ASSERT_NEAR(r.right[n], -expected, 2e-4f) << c.name << " frame " << n;
        }
    }
}

TEST(VLModulatedDelay, SweepsItsWindowWithTheRightAQuarterPeriodAhead) {
    struct Case { const char* name; VLModulatedDelayType type; float lowestMs, highestMs; };
    // The flanger's limits come to about 2.51 and 7.50 ms, or 110.6 and 330.9 samples at 44.1
    // samples a millisecond.
    const Case cases[] = {{"chorus", VLModulatedDelayType::chorus, 3.518f, 24.0f},
                          {"flanger", VLModulatedDelayType::flanger, 0.01f + 0.5f * 4.995f, 0.01f + 1.5f * 4.995f}};
    for (const Case& c : cases) {
        VLModulatedDelay engine(c.type);
        engine.init(2, kRate);
        engine.setModFrequencyHz(10.0f); // 4410 frames per period
        engine.setModDepthFraction(1.0f);
        engine.setDryWetMix(0.5f);
        const auto r = render(engine, 8820);
        float lowest = 1e9f;
        float highest = 0.0f;
        for (int n = 0; n < 8820; ++n) {
            lowest = std::min(lowest, r.leftDelay[n]);
            highest = std::max(highest, r.leftDelay[n]);
        }
        EXPECT_NEAR(lowest, c.lowestMs * 44.1f, 0.5f) << c.name;
        EXPECT_NEAR(highest, c.highestMs * 44.1f, 0.5f) << c.name;
        // A quarter of the 4410-frame period is 1102.5 frames, so 1102 is half a frame short. The
        // tolerance of 0.05 ms, about 2.2 samples, absorbs that.
        for (int n = 0; n + 1102 < 8820; n += 37)
            ASSERT_NEAR(r.rightDelay[n], r.leftDelay[n + 1102], 0.05f * 44.1f) << c.name << " frame " << n;
    }
}

TEST(VLModulatedDelay, MixZeroIsTheInputAndAMonoRenderTouchesChannelZeroOnly) {
    VLModulatedDelay engine(VLModulatedDelayType::chorus);
    engine.init(1, kRate);
    engine.setModDepthFraction(1.0f);
    engine.setDryWetMix(0.0f);
    const auto r = render(engine, 1000, 1);
    for (int n = 0; n < 1000; ++n) {
        // Exact equality: even with the sweep at full depth, a mix of zero must add nothing from
        // the delay line.
        ASSERT_EQ(r.left[n], signal(n)) << n;
        ASSERT_EQ(r.right[n], -9.0f) << n;
    }
}

} // namespace
