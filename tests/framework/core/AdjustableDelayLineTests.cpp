/*
 * Compares the outputs of a delay line with values worked out from the input signal itself.
 * Samples go in one at a time, the delay is set again before each push, and output n is matched
 * with the input from the delay's length earlier. At 1000 Hz one millisecond is one sample, so the
 * cases give delays in samples and pass the same number as milliseconds. A shorter test feeds a
 * single impulse to follow the feedback, then clears and releases the line.
 */
#include "framework/core/AdjustableDelayLine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using VeloraCore::AdjustableDelayLine;

// A ramp-like test signal whose samples are all different.
float signal(int n) { return std::sin(0.37f * static_cast<float>(n)) + 0.001f * static_cast<float>(n); }

// Pushes `frames` samples at a fixed delay and returns the outputs.
std::vector<float> run(AdjustableDelayLine& line, double delayMs, int frames) {
    std::vector<float> out;
    for (int n = 0; n < frames; ++n) {
        line.setDelayMs(delayMs);
        out.push_back(line.push(signal(n)));
    }
    return out;
}

TEST(AdjustableDelayLine, DelaysByWholeAndFractionalSamplesWithLinearInterpolation) {
    struct Case { const char* name; double samples; int whole; float fraction; };
    const Case cases[] = {
        {"one sample", 1.0, 1, 0.0f},           {"ten samples", 10.0, 10, 0.0f},
        {"a quarter past two", 2.25, 2, 0.25f}, {"the whole capacity", 100.0, 100, 0.0f},
        {"just under the capacity", 99.5, 99, 0.5f},
    };
    for (const Case& c : cases) {
        AdjustableDelayLine line;
        line.init(1000.0, 100.0); // 100 samples of capacity
        ASSERT_EQ(line.capacity, 100);
        const auto out = run(line, c.samples, 400);
        // The blend reads signal(n - whole - 1), so the comparison starts where that index reaches
        // 0. For 2.25 at n = 3 the expected value is 0.75 * signal(1) + 0.25 * signal(0).
        for (int n = c.whole + 1; n < 400; ++n) {
            const float expected = (1.0f - c.fraction) * signal(n - c.whole) + c.fraction * signal(n - c.whole - 1);
            ASSERT_NEAR(out[n], expected, 1e-5f) << c.name << " frame " << n;
        }
    }
}

TEST(AdjustableDelayLine, DelaysBelowOneSampleAreHeldAtOneSampleAndAboveTheLongestAtTheLongest) {
    struct Case { const char* name; double ms; int samples; };
    const Case cases[] = {{"zero", 0.0, 1},          {"0.441 samples", 0.441, 1}, {"negative", -5.0, 1},
                          {"past the longest", 500.0, 100}, {"not a number", std::nan(""), 1}};
    for (const Case& c : cases) {
        AdjustableDelayLine line;
        line.init(1000.0, 100.0);
        const auto out = run(line, c.ms, 300);
        // A held delay is a whole number of samples, so nothing is blended and exact equality can
        // be asked.
        for (int n = c.samples; n < 300; ++n) ASSERT_EQ(out[n], signal(n - c.samples)) << c.name << " frame " << n;
    }
}

TEST(AdjustableDelayLine, FeedbackRepeatsEachEchoScaledAndANewLineStartsSilent) {
    AdjustableDelayLine line;
    line.init(1000.0, 10.0);
    line.feedback = -0.5f;
    std::vector<float> out;
    for (int n = 0; n < 40; ++n) {
        line.setDelayMs(4.0);
        out.push_back(line.push(n == 0 ? 1.0f : 0.0f));
    }
    for (int n = 0; n < 40; ++n) {
        // The first echo comes back unscaled and each later one is multiplied by -0.5 again: 1 at
        // frame 4, -0.5 at frame 8, 0.25 at frame 12.
        const float expected = n > 0 && n % 4 == 0 ? std::pow(-0.5f, static_cast<float>(n / 4 - 1)) : 0.0f;
        ASSERT_FLOAT_EQ(out[n], expected) << n;
    }
    line.clear();
    line.setDelayMs(4.0);
    // Without the clear, this push would return the echo due at frame 40, (-0.5)^9 or about
    // -0.002.
    EXPECT_EQ(line.push(0.0f), 0.0f);
    line.deinit();
    EXPECT_EQ(line.push(0.75f), 0.75f) << "without a buffer the input passes";
}

} // namespace
