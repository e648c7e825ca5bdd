/*
 * Compares the phaser with the analytic response of four all-pass sections, then checks its gains,
 * its sweep, its stability under feedback and the module calls. Stopping the sweep with lfobpm at
 * 0 turns the phaser into a fixed filter, so measure can read its complex gain from a sine and
 * allPassChain can predict it. The filter memory lives in sp_phaser and carries over between
 * frames, which is why the tests build a new Phaser for each case.
 */
#include "platform/soundpipe/sp_phaser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using platform::soundpipe::phaserFrame;
constexpr double kRate = 44100.0;

struct Phaser {
    sp_data data;
    sp_phaser p;
    Phaser() {
        // The rate is stored before init, which is handed the record.
        data.sr = static_cast<int>(kRate);
        sp_phaser_init(&data, &p);
    }
};

// Amplitude and phase of a settled output against a sine of `hz`: least squares over whole cycles.
std::complex<double> measure(sp_phaser& p, double hz, int side) {
    // The first 20000 frames let the filter's start-up die away. The following 44100 are one
    // second, so a tone of a whole number of hertz completes whole cycles and the sums contain no
    // partial cycle.
    const int settle = 20000;
    const int frames = 44100;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < settle + frames; ++n) {
        const double w = 2.0 * std::numbers::pi * hz * n / kRate;
        const auto x = static_cast<float>(std::sin(w));
        float left = 0.0f;
        float right = 0.0f;
        phaserFrame(p, x, x, left, right);
        // An output A sin(w + p) correlates with sin w to A cos p / 2 and with cos w to A sin p /
        // 2. After scaling by 2 / frames the sum has magnitude A and argument p.
        if (n >= settle) sum += static_cast<double>(side == 0 ? left : right) * std::complex<double>(std::sin(w), std::cos(w));
    }
    return sum * (2.0 / frames);
}

// The analytic response of four all-pass notch sections at a first notch of `f1`.
std::complex<double> allPassChain(double hz, double f1, double ratio, double width) {
    // The pole radius shrinks as the notch widens: 1000 Hz gives exp(-0.0712) = 0.931.
    const double r = std::exp(-std::numbers::pi * width / kRate);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    std::complex<double> h = 1.0;
    double f = f1;
    for (int i = 0; i < 4; ++i) {
        const double a1 = -2.0 * r * std::cos(2.0 * std::numbers::pi * f / kRate);
        // The numerator holds the denominator's coefficients in reverse order, so a section has
        // gain 1 at any frequency and only turns the phase. Notches appear once the chain is added
        // to the direct signal.
        h *= (r * r + a1 * z1 + z1 * z1) / (1.0 + a1 * z1 + r * r * z1 * z1);
        // The sections are spaced geometrically: 450 Hz with ratio 1.5 puts the second at 675 Hz.
        f *= ratio;
    }
    return h;
}

TEST(SpPhaser, DirectModeMagnitudeFollowsTheAllPassNotchFormula) {
    struct Case { const char* name; double hz; float width; float ratio; };
    const Case cases[] = {
        {"low tone", 110.0, 1000.0f, 1.5f}, {"between notches", 700.0, 1000.0f, 1.5f},
        {"narrow notches", 450.0, 100.0f, 2.0f}, {"high tone", 5000.0, 300.0f, 1.5f},
        {"wide ratio", 1234.0, 500.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side = 0; side < 2; ++side) {
            Phaser ph;
            ph.p.lfobpm = 0.0f; // the sweep rests at phase 0: left at the middle, right at the maximum
            ph.p.VibratoMode = 0.0f;
            ph.p.Notch_width = c.width;
            ph.p.NotchFreq = c.ratio;
            const double f1 = side == 0 ? 450.0 : 800.0;
            // Direct mode averages the input and the chain, so the gain runs from 0, where the
            // chain has turned by half a cycle, up to 1.
            const double expected = std::abs(0.5 + 0.5 * allPassChain(c.hz, f1, c.ratio, c.width));
            EXPECT_NEAR(std::abs(measure(ph.p, c.hz, side)), expected, 0.01) << "side " << side;
        }
    }
}

TEST(SpPhaser, VibratoModeOutputsTheSweptSignalAloneAtUnitGain) {
    for (double hz : {80.0, 450.0, 3000.0}) {
        Phaser ph;
        ph.p.lfobpm = 0.0f;
        const std::complex<double> response = measure(ph.p, hz, 0);
        EXPECT_NEAR(std::abs(response), 1.0, 0.005) << hz;
        // The other arguments stand for the settings that init leaves in place: first notch 450
        // Hz, ratio 1.5 and width 1000 Hz.
        EXPECT_NEAR(std::arg(response), std::arg(allPassChain(hz, 450.0, 1.5, 1000.0)), 0.01) << hz;
    }
}

TEST(SpPhaser, LevelScalesTheInputInDecibelsAndInvertNegatesTheSweptSignal) {
    struct Case { const char* name; float level, depth, invert, vibrato; float expectedGain; };
    // In the first three cases depth 0 leaves just the input scaled by level: 10^(-6.0206 / 20) =
    // 0.5.
    const Case cases[] = {
        {"0 dB is unity", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"-6.0206 dB halves", -6.0206f, 0.0f, 0.0f, 0.0f, 0.5f},
        {"+6.0206 dB doubles", 6.0206f, 0.0f, 0.0f, 0.0f, 2.0f},
        // At DC every section passes 1: direct mode with depth 1 gives (1/2 + s/2).
        {"depth 1 inverted cancels DC", 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {"vibrato inverted negates", 0.0f, 1.0f, 1.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        Phaser ph;
        ph.p.level = c.level;
        ph.p.depth = c.depth;
        ph.p.invert = c.invert;
        ph.p.VibratoMode = c.vibrato;
        float left = 0.0f;
        float right = 0.0f;
        // The constant input has to run long enough for the sections to settle, since the expected
        // gains hold for DC and not for the first frames.
        for (int n = 0; n < 20000; ++n) phaserFrame(ph.p, 0.25f, 0.25f, left, right);
        EXPECT_NEAR(left, 0.25f * c.expectedGain, 2e-4f) << c.name;
        EXPECT_NEAR(right, 0.25f * c.expectedGain, 2e-4f) << c.name;
    }
}

TEST(SpPhaser, RightSweepLeadsTheLeftByAQuarterPeriod) {
    Phaser ph;
    ph.p.lfobpm = 60.0f; // one sweep per second
    float l = 0.0f;
    float r = 0.0f;
    phaserFrame(ph.p, 0.0f, 0.0f, l, r);
    float rightAtStart[sp_phaser::kSections];
    // The a1 coefficients follow the notch frequencies, so comparing them compares the sweep
    // positions directly, and a silent input is enough. The first index is the side, 0 for left
    // and 1 for right.
    for (int i = 0; i < sp_phaser::kSections; ++i) rightAtStart[i] = ph.p.a1[1][i];
    // A quarter second later (a multiple of the 16-frame evaluation) the left sweep is where the right was.
    for (int n = 1; n <= 11024; ++n) phaserFrame(ph.p, 0.0f, 0.0f, l, r);
    // 11024 is 689 * 16, one frame short of the exact quarter of 44100 / 4 = 11025; the tolerance
    // absorbs that difference.
    phaserFrame(ph.p, 0.0f, 0.0f, l, r);
    for (int i = 0; i < sp_phaser::kSections; ++i) EXPECT_NEAR(ph.p.a1[0][i], rightAtStart[i], 1e-4f) << i;
}

TEST(SpPhaser, StaysBoundedAtFullFeedbackAndDecaysToExactSilence) {
    for (float width : {10.0f, 1000.0f, 5000.0f}) {
        Phaser ph;
        ph.p.feedback_gain = 1.0f;
        ph.p.Notch_width = width;
        ph.p.lfobpm = 360.0f;
        ph.p.VibratoMode = 0.0f;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        float peak = 0.0f;
        float l = 0.0f;
        float r = 0.0f;
        for (int n = 0; n < 10 * 44100; ++n) {
            // Five seconds of noise excite a wide range of frequencies, then five seconds of
            // constant 1 let the loop build up at DC.
            const float x = n < 5 * 44100 ? noise(random) : 1.0f;
            phaserFrame(ph.p, x, -x, l, r);
            peak = std::fmax(peak, std::fmax(std::fabs(l), std::fabs(r)));
        }
        // The loop gain is at most 0.95: no more than 1 / (1 - 0.95) at any frequency.
        EXPECT_LE(peak, 21.0f) << width;
        // The loop ends early once both outputs are exactly 0 and gives up after 20 seconds. Exact
        // zero matters because a decaying recursion can linger on denormal floats, which many
        // processors handle slowly.
        for (int n = 0; n < 20 * 44100 && (l != 0.0f || r != 0.0f); ++n) phaserFrame(ph.p, 0.0f, 0.0f, l, r);
        EXPECT_EQ(l, 0.0f) << width;
        EXPECT_EQ(r, 0.0f) << width;
    }
}

TEST(SpPhaser, LifecycleAndOutputsSharingTheInputs) {
    sp_phaser* p = nullptr;
    sp_data data;
    ASSERT_EQ(sp_phaser_create(&p), SP_OK);
    ASSERT_EQ(sp_phaser_init(&data, p), SP_OK);
    EXPECT_EQ(p->level, 0.0f);
    EXPECT_EQ(p->lfobpm, 30.0f);
    sp_phaser reference;
    sp_phaser_init(&data, &reference);
    for (int n = 0; n < 1000; ++n) {
        float a = std::sin(0.01f * n);
        float b = std::cos(0.03f * n);
        float ra = 0.0f;
        float rb = 0.0f;
        // The reference must run first, since the compute call below overwrites a and b with its
        // outputs.
        phaserFrame(reference, a, b, ra, rb);
        sp_phaser_compute(&data, p, &a, &b, &a, &b);
        ASSERT_EQ(a, ra) << n;
        ASSERT_EQ(b, rb) << n;
    }
    EXPECT_EQ(sp_phaser_destroy(&p), SP_OK);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(sp_phaser_destroy(&p), SP_OK);
}

} // namespace
