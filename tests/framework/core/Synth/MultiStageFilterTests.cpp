/*
 * Checks a resonant low-pass section and a cascade of up to four of them. Coefficients are
 * compared with the same formula worked out from the library sine and cosine, and samples with the
 * difference equation or with separate sections chained by hand. The tests read and overwrite the
 * sections' fields directly, since a marker left in a0 shows whether setParameters() recomputed
 * anything.
 */
#include "framework/core/Synth/MultiStageFilter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using VeloraCore::MultiStageFilter;
using VeloraCore::ResonantLowPassFilter;

namespace {

constexpr double kRate = 44100.0;

// The section's coefficients from the true sine and cosine, for comparison with the table-driven ones.
struct Expected {
    double a0, a1, a2, b1, b2;
};

// The ratio of cutoff to rate is capped at 0.495, so 30000 Hz at 44100 Hz, a ratio of 0.68, is
// computed as 0.495. A smaller res makes x smaller and brings b2 nearer to 1, which sharpens the
// peak.
Expected coefficients(double cutoff, double res, double rate) {
    const double t = static_cast<float>(0.5 * std::min(2.0 * cutoff / rate, 0.99));
    const double x = 0.5 * res * std::sin(2.0 * std::numbers::pi * t);
    const double beta = 0.5 * (1.0 - x) / (1.0 + x);
    const double gamma = (0.5 + beta) * std::cos(2.0 * std::numbers::pi * t);
    const double alpha = 0.25 * (0.5 + beta - gamma);
    return {2.0 * alpha, 4.0 * alpha, 2.0 * alpha, -2.0 * gamma, 2.0 * beta};
}

} // namespace

TEST(ResonantLowPassFilter, SectionCoefficientsFollowTheFormulaWithClampedSettings) {
    // The upper cutoff cap acts inside the formula, so the stored cutoff stays 30000, whereas the
    // 12 Hz and resonance limits replace the stored value. The lower resonance limit is written as
    // 0.1f because the comparison is exact and the double 0.1 differs from it.
    struct Case { const char* name; double cutoff, res; double usedCutoff, usedRes; };
    const Case cases[] = {
        {"plain", 1000.0, 1.0, 1000.0, 1.0},
        {"resonant", 2500.0, 0.3, 2500.0, 0.3},
        {"below 12 Hz", 5.0, 1.0, 12.0, 1.0},
        {"at and above 0.495 of the rate", 30000.0, 1.0, 30000.0, 1.0},
        {"resonance below 0.1", 800.0, 0.01, 800.0, static_cast<double>(0.1f)},
        {"resonance above 10", 800.0, 50.0, 800.0, 10.0},
    };
    for (const Case& c : cases) {
        ResonantLowPassFilter f;
        f.init(kRate);
        f.setParameters(c.cutoff, c.res);
        const Expected e = coefficients(c.usedCutoff, c.usedRes, kRate);
        // The table has 2048 entries: its linear interpolation is good to about 1e-6.
        EXPECT_NEAR(f.a0, e.a0, 2e-6) << c.name;
        EXPECT_NEAR(f.a1, e.a1, 4e-6) << c.name;
        EXPECT_NEAR(f.a2, e.a2, 2e-6) << c.name;
        EXPECT_NEAR(f.b1, e.b1, 4e-6) << c.name;
        EXPECT_NEAR(f.b2, e.b2, 4e-6) << c.name;
        EXPECT_EQ(f.lastCutoffHz, c.usedCutoff) << c.name;
        EXPECT_EQ(f.lastResonance, c.usedRes) << c.name;
        // A low-pass section passes a constant unchanged.
        EXPECT_NEAR((f.a0 + f.a1 + f.a2) / (1.0 + f.b1 + f.b2), 1.0, 1e-9) << c.name;
    }
}

TEST(ResonantLowPassFilter, UnchangedSettingsSkipTheCoefficientWork) {
    ResonantLowPassFilter f;
    f.init(kRate);
    f.setParameters(1000.0, 1.0);
    f.a0 = 123.0; // a marker the recomputation would overwrite
    f.setParameters(1000.0, 1.0);
    EXPECT_EQ(f.a0, 123.0);
    // 3 Hz and then 6 Hz are both raised to 12 Hz before the comparison with the last setting, so
    // the second call finds no change.
    f.setParameters(3.0, 1.0);
    f.a0 = 123.0;
    f.setParameters(6.0, 1.0);
    EXPECT_EQ(f.a0, 123.0) << "two cutoffs below 12 Hz are the same setting";
    f.setParameters(1001.0, 1.0);
    EXPECT_NE(f.a0, 123.0);
    f.a0 = 123.0;
    f.init(kRate);
    f.setParameters(1001.0, 1.0);
    EXPECT_NE(f.a0, 123.0) << "init forgets the last settings";
}

TEST(ResonantLowPassFilter, ProcessesOneSampleByTheDifferenceEquationRoundingItsOutput) {
    ResonantLowPassFilter f;
    f.init(kRate);
    f.setParameters(3000.0, 0.5);
    const float inputs[] = {1.0f, -0.5f, 0.25f, 0.0f, 0.75f};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float x : inputs) {
        const float expected = static_cast<float>(f.a0 * x + f.a1 * x1 + f.a2 * x2 - f.b1 * y1 - f.b2 * y2);
        ASSERT_EQ(f.process(x), expected);
        x2 = x1;
        x1 = x;
        y2 = y1;
        // The feedback takes the output after rounding to float. Keeping the unrounded double here
        // would drift from the filter in the last bits and could fail the exact comparison.
        y1 = expected;
    }
}

TEST(MultiStageFilter, CascadesItsStagesAndPassesTheInputWithNone) {
    MultiStageFilter cascade;
    cascade.init(kRate);
    cascade.setStages(3);
    cascade.setParameters(1500.0, 0.7);
    ResonantLowPassFilter one, two, three;
    for (ResonantLowPassFilter* s : {&one, &two, &three}) {
        s->init(kRate);
        s->setParameters(1500.0, 0.7);
    }
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(std::sin(0.3 * i));
        // Each stage has its own history, so the chain needs three separate sections; the
        // innermost call is the first stage.
        ASSERT_EQ(cascade.process(x), three.process(two.process(one.process(x)))) << "sample " << i;
    }
    MultiStageFilter bypass;
    bypass.setStages(0);
    bypass.setParameters(100.0, 1.0);
    for (float x : {0.5f, -1.0f, 3.0f}) EXPECT_EQ(bypass.process(x), x);
}

TEST(MultiStageFilter, ClampsTheStageCountAndGivesAddedStagesTheFirstOnesSettings) {
    MultiStageFilter f;
    struct Case { int count; int expected; };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{9, 4}}) {
        f.setStages(c.count);
        EXPECT_EQ(f.stageCount, c.expected) << "count " << c.count;
    }
    MultiStageFilter unset;
    // A lastCutoffHz of -1 marks a section whose coefficients were never computed, and setStages()
    // must not pass on settings from such a first section.
    unset.setStages(2);
    EXPECT_EQ(unset.stages[1].lastCutoffHz, -1.0) << "a first section never set leaves the second uncomputed";
    MultiStageFilter set;
    set.setStages(1);
    set.setParameters(900.0, 2.0);
    set.setStages(3);
    EXPECT_EQ(set.stages[2].lastCutoffHz, 900.0);
    EXPECT_EQ(set.stages[2].lastResonance, 2.0);
    EXPECT_EQ(set.stages[2].a0, set.stages[0].a0);
    EXPECT_EQ(set.stages[3].lastCutoffHz, -1.0) << "a stage beyond the count is left alone";
}
