/*
 * Checks envelopes from a single exponential segment up to the full ADSR and AHDSHR forms. An
 * envelope takes its lengths and levels from a parameter record attached before init; init and
 * updateParams write them into a segment list, and start, release and restart choose the segment
 * from which step goes on. A step returns the level after advancing, so a linear attack of 4 steps
 * gives 0.25 first and 1.0 last. The segment index, or queries such as isSustaining and isIdle,
 * show where an envelope stands.
 */
#include "framework/core/Sampler/ADSREnvelope.hpp"
#include "framework/core/Sampler/AHDSHREnvelope.hpp"
#include "framework/core/Sampler/MultiSegmentEnvelopeGenerator.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace VeloraCore;

namespace {

// Counts the steps until the generator leaves the segment at index, including the step that leaves
// it. The result is -1 if limit steps are not enough, so a generator that stays put fails the
// comparison instead of hanging the test.
int stepsUntilFinished(MultiSegmentEnvelopeGenerator& g, int index, int limit) {
    for (int i = 1; i <= limit; ++i) {
        g.step();
        if (g.curSegIndex != index) {
            return i;
        }
    }
    return -1;
}

} // namespace

TEST(ExponentialSegmentGenerator, ExponentialSegmentsLandExactlyOnTheirTargetAfterTheirLength) {
    struct Case {
        const char* name;
        double from, to, tco;
        int length;
    };
    const Case cases[] = {
        {"moderate attack", 0, 1, 0.22313016014842982, 100},
        {"steep attack", 0, 1, 0.99999, 37},
        {"moderate decay", 1, 0.3, 0.0070834089290521185, 250},
        {"steep release", 0.8, 0, 1.588714923088849e-05, 1000},
        {"linear", 0.2, 0.9, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The segment under test sits at index 1 and is followed by a horizontal one at its target
        // value. The index turning to 2 therefore marks the finish, and one more step must still
        // return the target.
        const std::vector<SegmentDescriptor> list = {{0, 0, 0, -1}, {c.from, c.to, c.tco, c.length}, {c.to, c.to, 0, -1}};
        MultiSegmentEnvelopeGenerator g;
        g.reset(&list, 1);
        float last = 0;
        for (int i = 1; i < c.length; ++i) {
            last = g.step();
            ASSERT_EQ(g.curSegIndex, 1) << "finished early at step " << i;
            // Before its last step the segment must stay strictly short of the target, whichever
            // way it runs, so an overshoot or an early landing fails here.
            EXPECT_TRUE(c.from < c.to ? last < c.to : last > c.to);
        }
        // The comparison is exact on purpose: a recurrence repeated up to 1000 times gathers
        // rounding error, and none of it may remain in the final value.
        EXPECT_EQ(g.step(), static_cast<float>(c.to));
        EXPECT_EQ(g.curSegIndex, 2);
        EXPECT_EQ(g.step(), static_cast<float>(c.to));
    }
}

// The quotient offset / (1 - multiplier) is the value that a step of the form x * multiplier +
// offset leaves unchanged. It lies beyond the goal by tco: 1 + 0.5 = 1.5 for the rising segment
// and 0.25 - 0.1 = 0.15 for the falling one.
TEST(ExponentialSegmentGenerator, TheVirtualTargetIsTheFixedPointOfTheStep) {
    ExponentialSegmentGenerator g;
    g.reset(0, 1, 0.5, 10);
    EXPECT_NEAR(g.offset / (1 - g.multiplier), 1.5, 1e-12);
    g.reset(1, 0.25, 0.1, 10);
    EXPECT_NEAR(g.offset / (1 - g.multiplier), 0.15, 1e-12);
    // Equal ends leave no distance to curve over, so the segment is marked horizontal.
    g.reset(0.4, 0.4, 0.1, 5);
    EXPECT_TRUE(g.isHorizontal);
    g.reset(0, 1, 0.1, 0);
    EXPECT_EQ(g.output, 1.0) << "a segment shorter than one step starts at its target";
}

TEST(ADSREnvelope, LinearAttackOfFourStepsThenDecay) {
    ADSREnvelopeParameters p;
    p.attackSamples = 4;
    p.decaySamples = 2;
    p.sustainFraction = 0.5f;
    p.releaseSamples = 2;
    ADSREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    EXPECT_TRUE(e.isIdle());
    e.start();
    // Four attack steps of 0.25, two decay steps of 0.25 down to the sustain level, then two steps
    // resting there.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f, 0.5f};
    for (float v : expected) {
        EXPECT_FLOAT_EQ(e.step(), v);
    }
    EXPECT_TRUE(e.isSustaining());
    e.release();
    EXPECT_FLOAT_EQ(e.step(), 0.25f);
    EXPECT_FLOAT_EQ(e.step(), 0.0f);
    EXPECT_TRUE(e.isIdle());
}

TEST(ADSREnvelope, EmptySegmentsAreSkipped) {
    ADSREnvelopeParameters p;
    // Only the sustain level is given; attack, decay and release keep their default length of 0.
    p.sustainFraction = 0.6f;
    ADSREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::moderate);
    e.start();
    EXPECT_TRUE(e.isSustaining()) << "attack and decay of length 0 go straight to sustain";
    EXPECT_FLOAT_EQ(e.step(), 0.6f);
    e.release();
    EXPECT_TRUE(e.isIdle()) << "a release of length 0 goes idle at once";
}

TEST(ADSREnvelope, ReleaseDuringTheAttackStartsFromTheLevelReached) {
    ADSREnvelopeParameters p;
    p.attackSamples = 10;
    p.releaseSamples = 4;
    p.sustainFraction = 0.8f;
    ADSREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    e.start();
    for (int i = 0; i < 3; ++i) {
        e.step();
    }
    e.release();
    EXPECT_EQ(e.currentSegment(), 5);
    // Three attack steps of 0.1 reach 0.3, and the first of four release steps takes a quarter
    // off, which gives 0.225.
    EXPECT_FLOAT_EQ(e.step(), 0.3f * 0.75f);
    // The release segment's start is rewritten to the level reached, which has passed through
    // single precision, hence the comparison with the float 0.3.
    EXPECT_DOUBLE_EQ(e.segments[5].initialValue, static_cast<float>(0.3));
}

// An empty segment is skipped when start or release would enter it, but costs one step when
// stepping leads into it. Here the step that returns 1.0 already moves to segment 3, and the next
// one returns the sustain level and leaves the decay.
TEST(ADSREnvelope, AZeroLengthSegmentReachedByASteppingLastsOneStep) {
    ADSREnvelopeParameters p;
    p.attackSamples = 2;
    p.decaySamples = 0;
    p.sustainFraction = 0.5f;
    ADSREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    e.start();
    EXPECT_FLOAT_EQ(e.step(), 0.5f);
    EXPECT_FLOAT_EQ(e.step(), 1.0f);
    EXPECT_EQ(e.currentSegment(), 3);
    EXPECT_FLOAT_EQ(e.step(), 0.5f) << "the empty decay takes one step";
    EXPECT_TRUE(e.isSustaining());
}

TEST(ADSREnvelope, UpdateParamsRewritesLengthsAndLevelsButNotTheCurve) {
    ADSREnvelopeParameters p;
    ADSREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::steep);
    p.attackSamples = 12.9f;
    p.decaySamples = 3;
    p.sustainFraction = 0.25f;
    p.releaseSamples = 8;
    e.updateParams();
    // The fractional part is cut off, not rounded: 12.9 becomes 12.
    EXPECT_EQ(e.segments[2].lengthSamples, 12);
    // The curvature was chosen by init, so new lengths leave tco as it was.
    EXPECT_DOUBLE_EQ(e.segments[2].tco, 0.99999);
    EXPECT_EQ(e.segments[3].finalValue, 0.25);
    EXPECT_EQ(e.segments[4].initialValue, 0.25);
    EXPECT_EQ(e.segments[5].lengthSamples, 8);
    EXPECT_DOUBLE_EQ(e.segments[5].tco, 1.588714923088849e-05);
    // No rate was set on the record, so its default of 44100 applies: 0.01 * 44100 = 441.
    EXPECT_EQ(e.segments[1].lengthSamples, 441) << "fade of 10 ms at the record's rate";
}

TEST(EnvelopeParameters, UpdateSampleRateKeepsDurationsInSeconds) {
    ADSREnvelopeParameters p;
    p.attackSamples = 22050; // 0.5 s at 44100
    p.updateSampleRate(22050);
    // The count scales with the rate, 22050 * 22050 / 44100 = 11025, and so still stands for half
    // a second.
    EXPECT_EQ(p.attackSamples, 11025);
    EXPECT_EQ(p.sampleRateHz, 22050);
    AHDSHREnvelopeParameters a;
    a.holdSamples = 441;
    a.releaseHoldSamples = 4410;
    // This rate is 44100 / 16, so the counts shrink by 16 and the record keeps the fraction: 441 /
    // 16 = 27.5625.
    a.updateSampleRate(2756.25f);
    EXPECT_FLOAT_EQ(a.holdSamples, 27.5625f);
    EXPECT_FLOAT_EQ(a.releaseHoldSamples, 275.625f);
}

TEST(AHDSHREnvelope, WalksAttackHoldDecaySustainReleaseHoldRelease) {
    AHDSHREnvelopeParameters p;
    p.attackSamples = 2;
    p.holdSamples = 2;
    p.decaySamples = 2;
    p.sustainFraction = 0.5f;
    p.releaseHoldSamples = 3;
    p.releaseSamples = 2;
    AHDSHREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    e.start();
    // Two steps of attack, two of hold at the peak, two of decay and one of sustain.
    const float held[] = {0.5f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.5f};
    for (float v : held) {
        EXPECT_FLOAT_EQ(e.step(), v);
    }
    EXPECT_TRUE(e.isSustaining());
    e.release();
    EXPECT_EQ(e.currentSegment(), 6);
    // The release hold keeps the sustain level for three steps before the two release steps take
    // 0.25 each.
    const float released[] = {0.5f, 0.5f, 0.5f, 0.25f, 0.0f};
    for (float v : released) {
        EXPECT_FLOAT_EQ(e.step(), v);
    }
    EXPECT_TRUE(e.isIdle());
}

TEST(AHDSHREnvelope, RestartFadesFromThePresentLevelWithinTenMilliseconds) {
    AHDSHREnvelopeParameters p;
    p.sampleRateHz = 1000; // fade of 10 steps
    p.attackSamples = 5;
    p.sustainFraction = 0.8f;
    AHDSHREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    e.start();
    for (int i = 0; i < 5; ++i) {
        e.step();
    }
    e.step(); // empty hold and decay take a step each after stepping into them
    e.step();
    EXPECT_TRUE(e.isSustaining());
    e.restart();
    EXPECT_TRUE(e.isFading());
    // Index 1 is the fade. Its tenth step lands on 0 and has already moved the index on to the
    // attack.
    EXPECT_EQ(stepsUntilFinished(e.generator, 1, 100), 10);
    EXPECT_EQ(e.currentSegment(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(e.generator.output), 0.0f);
    EXPECT_FLOAT_EQ(e.step(), 0.2f) << "the attack follows the fade";
}

TEST(AHDSHREnvelope, ReleaseHoldKeepsTheLevelReachedInTheAttack) {
    AHDSHREnvelopeParameters p;
    p.attackSamples = 4;
    p.releaseHoldSamples = 2;
    p.releaseSamples = 1;
    AHDSHREnvelope e;
    e.parameters = &p;
    e.init(CurvatureType::linear);
    e.start();
    e.step(); // 0.25
    e.release();
    EXPECT_FLOAT_EQ(e.step(), 0.25f);
    EXPECT_FLOAT_EQ(e.step(), 0.25f);
    // A release of one step goes from 0.25 straight to 0 and leaves the envelope idle.
    EXPECT_FLOAT_EQ(e.step(), 0.0f);
    EXPECT_TRUE(e.isIdle());
}
