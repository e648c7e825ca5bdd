/*
 * Steps ramps by hand at chosen sample times and compares the values with curves worked out in the
 * tests. A target set without the immediate flag waits for the next step, which starts the ramp at
 * that step's sample time; later steps give the value for the time elapsed since then.
 */
#include "framework/core/VLLinearParameterRamp.hpp"
#include "framework/core/VLParameterRamp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;

TEST(VLParameterRamp, LinearRampReachesTheFractionOfItsDuration) {
    VLLinearParameterRamp ramp(0.0f, 100);
    ramp.setTarget(1.0f, false);
    EXPECT_EQ(ramp.stepToSample(1000), 0.0f); // the change starts the ramp at the old value
    // 48 of 100 frames have passed since the ramp began at 1000, hence 0.48.
    EXPECT_FLOAT_EQ(ramp.stepToSample(1048), 0.48f);
    EXPECT_EQ(ramp.stepToSample(1100), 1.0f);
    EXPECT_EQ(ramp.startSample, 0);
}

TEST(VLParameterRamp, StepRulesForChangesDurationsAndTimeRunningBackwards) {
    {
        SCOPED_TRACE("a request back to the value it already has starts no ramp");
        VLLinearParameterRamp ramp(0.5f, 100);
        ramp.newTarget.store(0.9f);
        ramp.newTarget.store(0.5f);
        // Both stores land before any step, so the step sees just 0.5, equal to the current value,
        // and has nothing to ramp to.
        EXPECT_EQ(ramp.stepToSample(10), 0.5f);
        EXPECT_EQ(ramp.startSample, 0);
    }
    {
        SCOPED_TRACE("duration 0 jumps at the first step");
        VLLinearParameterRamp ramp(0.0f, 0);
        ramp.setTarget(1.0f, false);
        EXPECT_EQ(ramp.stepToSample(8), 1.0f);
    }
    {
        SCOPED_TRACE("a sample time before the ramp's start ends it at its target");
        VLLinearParameterRamp ramp(0.0f, 100);
        ramp.setTarget(1.0f, false);
        ramp.stepToSample(500);
        EXPECT_EQ(ramp.stepToSample(400), 1.0f);
    }
    {
        SCOPED_TRACE("a change during a ramp restarts it from the current value");
        VLLinearParameterRamp ramp(0.0f, 100);
        ramp.setTarget(1.0f, false);
        ramp.stepToSample(0);
        ramp.stepToSample(50); // 0.5
        ramp.setTarget(0.0f, false);
        // The new ramp starts at 58, not at 50 where the target was set, so 108 is 50 of 100
        // frames in: 0.5 + (0 - 0.5) * 0.5 = 0.25.
        EXPECT_FLOAT_EQ(ramp.stepToSample(58), 0.5f);
        EXPECT_FLOAT_EQ(ramp.stepToSample(108), 0.25f);
    }
    {
        SCOPED_TRACE("immediate sets target, value and start value");
        VLLinearParameterRamp ramp(0.0f, 100);
        ramp.setTarget(0.7f, true);
        EXPECT_EQ(ramp.value, 0.7f);
        EXPECT_EQ(ramp.stepToSample(3), 0.7f);
    }
}

TEST(VLParameterRamp, CurvesFollowTheirRampType) {
    struct Case {
        const char* name;
        int type;
        float from, to;
        double (*curve)(double x);
    };
    const Case cases[] = {
        {"linear rising", 0, 0.0f, 1.0f, [](double x) { return x; }},
        {"exponential rising: power curve", 1, 0.0f, 1.0f, [](double x) { return std::pow(0.1, 2 * (1 - x)); }},
        {"exponential falling: quarter sine", 1, 1.0f, 0.0f, [](double x) { return std::sin(x * kPi / 2); }},
        {"logarithmic rising: quarter sine", 2, 0.0f, 1.0f, [](double x) { return std::sin(x * kPi / 2); }},
        {"logarithmic falling: power curve", 2, 1.0f, 0.0f, [](double x) { return std::pow(0.1, 2 * (1 - x)); }},
        {"S-curve", 3, 0.0f, 1.0f, [](double x) { return (1 - std::cos(x * kPi)) * 0.5; }},
        {"unknown type is linear", 9, 1.0f, 0.0f, [](double x) { return x; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VLParameterRamp ramp(c.from, 800, c.type);
        ramp.setTarget(c.to, false);
        for (int t = 0; t < 800; t += 8) {
            // The curve gives the share of the way from start to target, so falling cases use it
            // unchanged. The power curve is 0.01 at x = 0, so a rising exponential ramp already
            // reads 0.01 at its first step.
            const double expected = c.from + (c.to - c.from) * c.curve(t / 800.0);
            ASSERT_NEAR(ramp.stepToSample(t), expected, 1e-6) << "t " << t;
        }
        EXPECT_EQ(ramp.stepToSample(800), c.to);
    }
}

TEST(VLParameterRamp, RampDurationConvertsAtTheWholeSampleRate) {
    struct Case { float seconds; double rate; std::int64_t frames; float readBack; };
    // Seconds times rate is cut to whole frames: 0.0002 * 44100 = 8.82 gives 8, which reads back
    // as 8 / 44100. The rate is cut first, so 44100.9 counts as 44100 and 0.5 as 0, where reading
    // back must give 0 rather than divide by zero.
    const Case cases[] = {{0.0002f, 44100.0, 8, 8.0f / 44100.0f}, {0.5f, 44100.0, 22050, 0.5f},
                          {0.5f, 44100.9, 22050, 0.5f}, {1.0f, 0.5, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.rate) + " Hz");
        VLParameterRamp ramp(1.0f, 10000);
        ramp.setDurationSeconds(c.seconds, c.rate);
        EXPECT_EQ(ramp.durationSamples.load(), c.frames);
        EXPECT_FLOAT_EQ(ramp.durationSeconds(c.rate), c.readBack);
    }
}

} // namespace
