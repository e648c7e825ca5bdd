/*
 * Checks two oscillators that sum several reads of one wavetable stack, and the random source for
 * their starting phases. One spreads detuned copies across the stereo field, the other adds
 * harmonics at set levels. The table holds a plain cosine, so expected sums follow from gains and
 * phases alone. Pitch and spread are set before a sample is read, because setFrequency() turns
 * them into the phase increments that each read then applies.
 */
#include "framework/core/Synth/DrawbarsOscillator.hpp"
#include "framework/core/Synth/EnsembleOscillator.hpp"
#include "framework/core/Synth/RandomPhase.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using VeloraCore::DrawbarsOscillator;
using VeloraCore::EnsembleOscillator;
using VeloraCore::WaveStack;

namespace {

constexpr double kRate = 48000.0;

// A stack whose every level holds one cosine cycle of amplitude 1, so a read is easy to predict.
struct CosineStack {
    // Level k holds kSourceSize >> k samples, yet each level spans one full cycle, so a read at
    // phase 0 gives 1 on whatever level the pitch selects.
    WaveStack stack;
    CosineStack() {
        for (int level = 0; level < WaveStack::kLevelCount; ++level) {
            const int n = WaveStack::kSourceSize >> level;
            for (int j = 0; j < n; ++j)
                stack.levels[static_cast<std::size_t>(level)][j] =
                    static_cast<float>(std::cos(2.0 * std::numbers::pi * j / n));
        }
    }
};

} // namespace

TEST(EnsembleOscillator, TwoCopiesLieHalfTheSpreadEitherSideAndPanFullyApart) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    osc.setPhases(2);
    // This is a plain field that takes effect when setFrequency() computes the increments, so it
    // is set first. 15 cents puts the copies at -7.5 and +7.5.
    osc.frequencySpread = 15.0f;
    osc.setPanSpread(1.0f);
    osc.setFrequency(440.0f);
    const double d = 440.0 / kRate;
    EXPECT_NEAR(osc.phaseIncrement[0], d * std::pow(2.0, -7.5 / 1200.0), 1e-9);
    EXPECT_NEAR(osc.phaseIncrement[1], d * std::pow(2.0, 7.5 / 1200.0), 1e-9);
    EXPECT_FLOAT_EQ(osc.leftGain[0], 0.5f);
    EXPECT_FLOAT_EQ(osc.rightGain[0], 0.0f);
    EXPECT_FLOAT_EQ(osc.leftGain[1], 0.0f);
    EXPECT_FLOAT_EQ(osc.rightGain[1], 0.5f);
}

TEST(EnsembleOscillator, CopiesSpreadEvenlyInCentsAndPanWithGainsThatSumToOne) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    osc.setPhases(4);
    osc.frequencySpread = 25.0f;
    osc.setPanSpread(0.95f);
    osc.setFrequency(200.0f);
    const double d = 200.0 / kRate;
    for (int i = 0; i < 4; ++i) {
        // Copy 0 sits at -12.5 cents and pan -0.95, which gives a right gain of 0.05 / 2 / 4 =
        // 0.00625 and a left gain of 0.24375. The pair adds up to 0.25, so the four copies
        // together reach 1.
        const double cents = -12.5 + i * 25.0 / 3.0;
        EXPECT_NEAR(osc.phaseIncrement[i], d * std::pow(2.0, cents / 1200.0), 1e-8) << "copy " << i;
        const double pan = -0.95 + i * 2.0 * 0.95 / 3.0;
        EXPECT_NEAR(osc.rightGain[i], (pan + 1.0) / 2.0 / 4.0, 1e-6) << "copy " << i;
        EXPECT_NEAR(osc.leftGain[i] + osc.rightGain[i], 0.25, 1e-6) << "copy " << i;
    }
}

TEST(EnsembleOscillator, ClampsItsCopiesAndPanSpreadAndKeepsOneCopyCentred) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    struct Case { int count; int expected; };
    for (const Case c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}, Case{10, 10}, Case{11, 10}}) {
        osc.setPhases(c.count);
        EXPECT_EQ(osc.phaseCount, c.expected) << "count " << c.count;
    }
    // A single copy has no neighbour to spread from, so it stays at pan 0 and gets (0 + 1) / 2 =
    // 0.5 on each side even at full spread.
    osc.setPhases(1);
    osc.setPanSpread(1.0f);
    EXPECT_FLOAT_EQ(osc.leftGain[0], 0.5f);
    EXPECT_FLOAT_EQ(osc.rightGain[0], 0.5f);
    osc.setPhases(2);
    osc.setPanSpread(7.0f);
    EXPECT_FLOAT_EQ(osc.leftGain[0], 0.5f) << "a spread above 1 counts as 1";
    EXPECT_FLOAT_EQ(osc.rightGain[0], 0.0f);
}

TEST(EnsembleOscillator, ACopyAtOrAboveHalfTheRateReadsTheLastLevel) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    osc.setFrequency(static_cast<float>(kRate * 0.75));
    EXPECT_EQ(osc.level[0], WaveStack::kLevelCount - 1);
    // The phase now moves a cycle and a half per sample, and the reads below must stay finite at
    // such a step.
    osc.setFrequency(static_cast<float>(kRate * 1.5));
    EXPECT_EQ(osc.level[0], WaveStack::kLevelCount - 1);
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 100; ++i) osc.getSamples(&left, &right, 1.0f);
    EXPECT_TRUE(std::isfinite(left) && std::isfinite(right));
}

TEST(EnsembleOscillator, AddsEachCopyAtItsGainAndAdvancesItsPhase) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    osc.setPhases(2);
    osc.setPanSpread(1.0f);
    osc.setFrequency(480.0f);
    // The starting phases are random, so they are set by hand to make the reads known. The outputs
    // start at 1 and -1 to show that getSamples() adds to them: left becomes 1 + 0.5 * 0.8 = 1.4
    // and right stays at -1.
    osc.phase = {0.0f, 0.25f};
    osc.phaseDeltaMultiplier = 2.0f;
    const float inc0 = osc.phaseIncrement[0], inc1 = osc.phaseIncrement[1];
    float left = 1.0f, right = -1.0f;
    osc.getSamples(&left, &right, 0.8f);
    // Copy 0 (fully left) reads the cosine at 0, copy 1 (fully right) at a quarter cycle.
    EXPECT_NEAR(left, 1.0f + 0.5f * 0.8f * 1.0f, 1e-5f);
    EXPECT_NEAR(right, -1.0f + 0.5f * 0.8f * 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(osc.phase[0], 2.0f * inc0);
    EXPECT_FLOAT_EQ(osc.phase[1], 0.25f + 2.0f * inc1);
}

TEST(EnsembleOscillator, WithNoCopiesAddsNothing) {
    CosineStack s;
    EnsembleOscillator osc;
    osc.init(kRate, &s.stack);
    osc.setPhases(0);
    osc.setFrequency(440.0f);
    float left = 0.25f, right = 0.5f;
    for (int i = 0; i < 64; ++i) osc.getSamples(&left, &right, 1.0f);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, 0.5f);
}

TEST(DrawbarsOscillator, SumsTheHarmonicsWithLevelsAndKeepsSilentOnesStill) {
    CosineStack s;
    DrawbarsOscillator osc;
    osc.init(kRate, &s.stack);
    osc.ownLevels[0] = 0.5f;
    // Index i stands for harmonic i + 1, so this is the third harmonic, with three times the base
    // increment.
    osc.ownLevels[2] = 0.25f;
    osc.setFrequency(100.0f);
    const float d = static_cast<float>(100.0 / kRate);
    EXPECT_FLOAT_EQ(osc.phaseIncrement[2], 3.0f * d);
    EXPECT_NEAR(osc.getSample(), 0.5f + 0.25f, 1e-6f) << "every phase starts at 0, where the cosine is 1";
    EXPECT_FLOAT_EQ(osc.phase[0], d);
    EXPECT_FLOAT_EQ(osc.phase[2], 3.0f * d);
    EXPECT_EQ(osc.phase[1], 0.0f) << "a harmonic at level 0 keeps its phase";
}

TEST(DrawbarsOscillator, SkipsAHarmonicAtOrAboveHalfTheRateForThisNoteOnlyAndLeavesSharedLevelsAlone) {
    CosineStack s;
    std::array<float, DrawbarsOscillator::kHarmonicCount> shared{};
    shared.fill(1.0f);
    DrawbarsOscillator high, other;
    high.init(kRate, &s.stack);
    other.init(kRate, &s.stack);
    // Both oscillators read one array, so muting a harmonic by writing 0 into it would mute the
    // other note too. The limit has to be kept per oscillator and worked out again at each
    // setFrequency().
    high.levels = shared.data();
    other.levels = shared.data();
    // 3000 Hz: harmonics 8 and up reach 24000 Hz, half the rate.
    high.setFrequency(3000.0f);
    other.setFrequency(100.0f);
    for (float level : shared) ASSERT_EQ(level, 1.0f) << "the shared levels never change";
    EXPECT_NEAR(high.getSample(), 7.0f, 1e-5f) << "harmonics 1 to 7 sound";
    EXPECT_EQ(high.phase[7], 0.0f);
    EXPECT_NEAR(other.getSample(), 16.0f, 1e-5f) << "every harmonic of a low note sounds";
    // The same oscillator plays a lower note with all sixteen again.
    high.setFrequency(100.0f);
    // The first read moved seven phases off 0; all go back so that each cosine is 1 again.
    high.phase.fill(0.0f);
    EXPECT_NEAR(high.getSample(), 16.0f, 1e-5f);
}

TEST(DrawbarsOscillator, WithGainZeroAddsNothingAndItsPhasesStandStill) {
    CosineStack s;
    DrawbarsOscillator osc;
    osc.init(kRate, &s.stack);
    osc.ownLevels.fill(1.0f);
    osc.setFrequency(220.0f);
    float left = 0.0f, right = 0.0f;
    osc.getSamples(&left, &right, 0.0f);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    for (float p : osc.phase) EXPECT_EQ(p, 0.0f);
    // Had the phases advanced during the silent call, the cosines would have dropped below 1; from
    // phase 0 the sum is 16 * 0.5 = 8.
    osc.getSamples(&left, &right, 0.5f);
    EXPECT_NEAR(left, 8.0f, 1e-5f);
    EXPECT_EQ(left, right);
}

TEST(RandomPhase, DrawsInTheUnitIntervalAndRepeatsAfterTheSameSeed) {
    VeloraCore::RandomPhase::reseed(7);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) {
        const float v = VeloraCore::RandomPhase::next();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        first.push_back(v);
    }
    VeloraCore::RandomPhase::reseed(7);
    for (float v : first) ASSERT_EQ(VeloraCore::RandomPhase::next(), v);
    // An oscillator takes a fresh phase for each of its ten copies.
    CosineStack s;
    EnsembleOscillator a;
    // init() draws from the same generator, just after the replayed thousand values, so the phases
    // compared here do not change from run to run.
    a.init(kRate, &s.stack);
    EXPECT_NE(a.phase[0], a.phase[1]);
}
