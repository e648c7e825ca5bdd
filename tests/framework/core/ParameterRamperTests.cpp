/*
 * Pins down how a ramper moves a parameter one frame at a time: getAndStep returns the present
 * value and then advances, so a ramp's first reading is still its start value. Shape and offset
 * are set before startRamp in these cases, and the values are then read frame by frame. The last
 * case covers the other route, in which a value given through setUIValue waits until dezipperCheck
 * or init takes it up.
 */
#include "framework/core/ParameterRamper.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<float> steps(ParameterRamper& ramper, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(ramper.getAndStep());
    return out;
}

TEST(ParameterRamper, StraightRampStepsFromTheLastRequestedValueToItsGoal) {
    ParameterRamper ramper(0.0f);
    ramper.startRamp(1.0f, 4);
    // A goal of 1 over 4 frames moves 0.25 a frame; the sixth reading shows the value resting at
    // the goal once the ramp is over.
    EXPECT_EQ(steps(ramper, 6), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    ramper.startRamp(0.5f, 0);
    EXPECT_EQ(ramper.getAndStep(), 0.5f) << "duration 0 is a jump";
    EXPECT_EQ(ramper.getUIValue(), 0.5f);
}

TEST(ParameterRamper, OffsetSkipsTheFirstFramesOfEachRamp) {
    struct Case { const char* name; std::uint32_t duration, offset; int stepped; float first; };
    const Case cases[] = {{"100 frames with offset 10", 100, 10, 90, 0.1f},
                          {"offset as long as the ramp", 8, 8, 0, 1.0f},
                          {"offset longer than the ramp", 8, 20, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterRamper ramper(0.0f);
        ramper.setOffset(c.offset);
        ramper.startRamp(1.0f, c.duration);
        EXPECT_FLOAT_EQ(ramper.getAndStep(), c.first);
        // The call above has already used up one step if the offset left any, so the count starts
        // at 1: with duration 100 and offset 10 the loop adds 89 and arrives at 90. The bound of
        // 1000 ends the loop if the goal is never read.
        int stepped = c.stepped > 0 ? 1 : 0;
        while (ramper.getAndStep() != 1.0f && stepped < 1000) ++stepped;
        EXPECT_EQ(stepped, c.stepped);
    }
}

TEST(ParameterRamper, TaperAndSkewShapeTheCurve) {
    struct Case { const char* name; float taper, skew; float expectedAtHalf; };
    // Halfway along, a taper of 2 gives 0.5 squared, or 0.25. Skew 1 gives 1 minus the square root
    // of 0.5, about 0.293, the same curve seen from the far corner.
    const Case cases[] = {{"straight", 1.0f, 0.0f, 0.5f},
                          {"taper 2 starts slowly", 2.0f, 0.0f, 0.25f},
                          {"negative taper uses its size", -2.0f, 0.0f, 0.25f},
                          {"skew 1 mirrors the curve", 2.0f, 1.0f, 1.0f - 0.70710678f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterRamper ramper(0.0f);
        ramper.setTaper(c.taper);
        ramper.setSkew(c.skew);
        ramper.startRamp(1.0f, 10);
        steps(ramper, 5);
        EXPECT_NEAR(ramper.get(), c.expectedAtHalf, 1e-6);
    }
}

TEST(ParameterRamper, SkewIsLimitedToTheUnitRange) {
    ParameterRamper ramper(0.0f);
    ramper.setSkew(1.5f);
    EXPECT_EQ(ramper.getSkew(), 1.0f);
    ramper.setSkew(-0.2f);
    EXPECT_EQ(ramper.getSkew(), 0.0f);
}

TEST(ParameterRamper, DezipperCheckActsOnlyOnOutsideChanges) {
    ParameterRamper ramper(0.0f);
    ramper.dezipperCheck(16);
    EXPECT_EQ(ramper.getAndStep(), 0.0f);
    ramper.setUIValue(0.3f);
    EXPECT_EQ(ramper.getAndStep(), 0.0f) << "not before the check";
    ramper.dezipperCheck(16);
    EXPECT_FLOAT_EQ(ramper.getAndStep(), 0.3f);
    EXPECT_FLOAT_EQ(ramper.getAndStep(), 0.3f);
    // No outside value has arrived since the last check, so a reset followed by another check must
    // leave the output at 0.3.
    ramper.reset();
    ramper.dezipperCheck(16);
    EXPECT_FLOAT_EQ(ramper.getAndStep(), 0.3f);
    ramper.setImmediate(0.9f);
    EXPECT_EQ(ramper.getAndStep(), 0.9f);
    ramper.setUIValue(0.1f);
    ramper.init();
    EXPECT_EQ(ramper.getAndStep(), 0.1f);
}

} // namespace
