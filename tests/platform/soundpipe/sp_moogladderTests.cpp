/*
 * Measures a resonant ladder low-pass filter for slope, resonance, self-oscillation and bounded
 * output, then holds the two-channel block routine to the per-sample one. The fixture owns a
 * record and a filter and acts as a one-sample function whose state persists between calls. The
 * pair tests feed the same input to separate ladders by both routes, so an error in carried state
 * shows up in later frames.
 */
#include "platform/soundpipe/sp_moogladder.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Ladder {
    sp_data* sp = nullptr;
    sp_moogladder* m = nullptr;
    Ladder(double rate, float freq, float res) {
        sp_create(&sp);
        sp->sr = static_cast<int>(rate);
        sp_moogladder_create(&m);
        sp_moogladder_init(sp, m);
        // Set after init, so these values stand whatever init writes to the fields.
        m->freq = freq;
        m->res = res;
    }
    ~Ladder() {
        sp_moogladder_destroy(&m);
        sp_destroy(&sp);
    }
    float operator()(float x) {
        float y = 0.0f;
        sp_moogladder_compute(sp, m, &x, &y);
        return y;
    }
};

double ladderGain(double rate, float freq, float res, double hz) {
    // A new ladder for each measurement starts without energy left by an earlier tone.
    Ladder ladder(rate, freq, res);
    return filtertest::gainAt([&](float x) { return ladder(x); }, hz, rate);
}

TEST(sp_moogladder, FallsAboutTwentyFourDecibelsPerOctaveAboveTheCutoff) {
    // Pass band 1 / (1 + k), k = 2.05 x 0.1.
    const double pass = ladderGain(44100, 500, 0.1f, 50);
    // 1 / 1.205 is about 0.83, or -1.6 dB.
    EXPECT_NEAR(filtertest::dB(pass), filtertest::dB(1.0 / (1.0 + 0.205)), 0.2);
    // 2000 and 4000 Hz are two and three octaves above the 500 Hz cutoff, far enough up for the
    // four poles to approach their full 6 dB per octave each.
    const double octave1 = ladderGain(44100, 500, 0.1f, 2000);
    const double octave2 = ladderGain(44100, 500, 0.1f, 4000);
    EXPECT_NEAR(filtertest::dB(octave1) - filtertest::dB(octave2), 24.0, 2.5);
}

TEST(sp_moogladder, ResonanceRaisesAPeakNearTheCutoff) {
    // Resonance also lowers the pass band, so each gain at the cutoff is divided by the same
    // ladder's gain at 100 Hz.
    const double flat = ladderGain(44100, 1000, 0.0f, 1000) / ladderGain(44100, 1000, 0.0f, 100);
    const double peaked = ladderGain(44100, 1000, 1.8f, 1000) / ladderGain(44100, 1000, 1.8f, 100);
    EXPECT_LT(flat, 0.8); // a four-pole roll-off at the cutoff
    EXPECT_GT(peaked, 3.0);
}

TEST(sp_moogladder, SelfOscillatesBoundedAtFullResonanceAtEveryRate) {
    for (double rate : filtertest::kRates) {
        SCOPED_TRACE(rate);
        Ladder ladder(rate, 1000, 2.0f);
        float peak = 0.0f;
        // One impulse starts the oscillation; after it the input is 0, so what follows comes from
        // the feedback alone.
        ladder(1.0f);
        for (int n = 0; n < static_cast<int>(rate); ++n) {
            const float y = ladder(0.0f);
            ASSERT_TRUE(std::isfinite(y));
            // The first half second is skipped, so a ring that merely decays slowly has time to
            // fade before the peak is taken.
            if (n > rate / 2) peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GT(peak, 0.05f) << "rings on after the impulse";
        EXPECT_LT(peak, 1.0f);
    }
}

TEST(sp_moogladder, StaysFiniteOverItsRangeAtEveryRate) {
    for (double rate : filtertest::kRates)
        for (float freq : {12.0f, 1000.0f, 22050.0f, 96000.0f})
            for (float res : {0.0f, 1.0f, 2.0f}) {
                Ladder ladder(rate, freq, res);
                for (int n = 0; n < 4096; ++n) {
                    // A square wave of 64 samples at 1000 times full scale; the output must still
                    // stay below 2, so the filter has to limit the level itself.
                    const float y = ladder((n % 64) < 32 ? 1000.0f : -1000.0f);
                    ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 2.0f) << rate << " " << freq << " " << res;
                }
            }
}

// A stereo pair run in one go gives, sample for sample, what each ladder gives frame by
// frame: at resonance 0 (the loop left out) and above, over loud, quiet and decaying input,
// in runs of changing length that retune between them.
TEST(sp_moogladder, APairRunGivesTheSamplesOfEachLadderFrameByFrame) {
    struct Run {
        float freq, res;
        std::uint32_t frames;
    };
    // Lengths such as 7, 1 and 300 include odd counts and leave remainders for a routine that
    // works in groups, and each resonance of 0 next to a higher one switches the loop between
    // runs.
    const Run runs[] = {{22050, 0.0f, 256}, {20000, 0.0f, 7}, {800, 0.0f, 300}, {800, 1.2f, 256},
                        {3000, 2.0f, 512},  {3000, 0.0f, 64}, {150, 0.6f, 1},   {150, 0.6f, 2000}};
    // Both sets start with equal settings and state; the first is the per-sample reference, the
    // second goes through the pair routine.
    Ladder left(48000, 1000, 0.5f), right(48000, 1000, 0.5f);
    Ladder pairLeft(48000, 1000, 0.5f), pairRight(48000, 1000, 0.5f);
    std::uint32_t n = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(::testing::Message() << run.freq << " Hz, resonance " << run.res);
        std::vector<float> inL(run.frames), inR(run.frames), outL(run.frames), outR(run.frames);
        for (std::uint32_t f = 0; f < run.frames; ++f, ++n) {
            const float decay = std::exp(-static_cast<float>(n) / 3000.0f);
            // The frame count n runs on across the runs, so the signal has no break at their
            // borders. The extra pulse every 97 frames falls at changing places within them.
            inL[f] = 3.0f * decay * std::sin(0.05f * static_cast<float>(n)) + (n % 97 == 0 ? 1.0f : 0.0f);
            // The earlier runs total 1396 frames, so the right input falls silent at frame 1104 of
            // the last run while the left still carries signal.
            inR[f] = n < 2500 ? 0.4f * std::sin(0.31f * static_cast<float>(n)) : 0.0f;
        }
        for (Ladder* l : {&left, &right, &pairLeft, &pairRight}) {
            l->m->freq = run.freq;
            l->m->res = run.res;
        }
        platform::soundpipe::moogladderPair(*pairLeft.m, *pairRight.m, inL.data(), inR.data(), outL.data(),
                                            outR.data(), run.frames);
        for (std::uint32_t f = 0; f < run.frames; ++f) {
            // Equality is exact, so the pair routine may not round differently from the per-sample
            // one, not even in the last bit.
            ASSERT_EQ(outL[f], left(inL[f])) << "left frame " << f;
            ASSERT_EQ(outR[f], right(inR[f])) << "right frame " << f;
        }
    }
}

// Rung out into silence, a pair run leaves its states to the processor's flush of denormals to
// zero instead of flushing them itself: every output stays within 1e-29 of what each ladder
// gives frame by frame, no output or state of the run is ever subnormal, and the tail falls
// below 1e-30, at resonance 0 (where the stages decay fastest) and above.
TEST(sp_moogladder, APairRunRingsOutWithoutSubnormalValues) {
    for (const float res : {0.0f, 0.7f}) {
        SCOPED_TRACE(::testing::Message() << "resonance " << res);
        Ladder left(48000, 22050, res), right(48000, 22050, res);
        Ladder pairLeft(48000, 22050, res), pairRight(48000, 22050, res);
        // 40 blocks of 256 are 10240 frames, about 0.21 s at 48 kHz, of which only the first 64
        // can carry input.
        constexpr std::uint32_t kBlock = 256, kBlocks = 40;
        std::uint32_t subnormal = 0;
        float lastL = 1.0f, lastR = 1.0f;
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            std::vector<float> inL(kBlock, 0.0f), inR(kBlock, 0.0f), outL(kBlock), outR(kBlock);
            // The left side gets a short sine burst and the right a single impulse, so the two
            // tails differ and a mix-up of channels would show.
            if (b == 0)
                for (std::uint32_t f = 0; f < 64; ++f) {
                    inL[f] = 0.9f * std::sin(0.4f * static_cast<float>(f));
                    inR[f] = f == 0 ? 1.0f : 0.0f;
                }
            platform::soundpipe::moogladderPair(*pairLeft.m, *pairRight.m, inL.data(), inR.data(), outL.data(),
                                                outR.data(), kBlock);
            for (std::uint32_t f = 0; f < kBlock; ++f) {
                ASSERT_NEAR(outL[f], left(inL[f]), 1e-29f) << "left block " << b << " frame " << f;
                ASSERT_NEAR(outR[f], right(inR[f]), 1e-29f) << "right block " << b << " frame " << f;
                subnormal += std::fpclassify(outL[f]) == FP_SUBNORMAL;
                subnormal += std::fpclassify(outR[f]) == FP_SUBNORMAL;
            }
            // The states are read only between blocks, because the pair routine gives no view of
            // them during a run.
            for (const Ladder* l : {&pairLeft, &pairRight})
                for (const float state : l->m->s) subnormal += std::fpclassify(state) == FP_SUBNORMAL;
            // The start value of 1 is replaced by each block's last sample, so the final checks
            // see the very end of the tail.
            lastL = outL.back();
            lastR = outR.back();
        }
        EXPECT_EQ(subnormal, 0u);
        EXPECT_LT(std::fabs(lastL), 1e-30f);
        EXPECT_LT(std::fabs(lastR), 1e-30f);
        // A quiet output alone would not show that the stages have emptied, so each state is held
        // to the same limit.
        for (const Ladder* l : {&pairLeft, &pairRight})
            for (const float state : l->m->s) EXPECT_LT(std::fabs(state), 1e-30f);
    }
}

} // namespace
