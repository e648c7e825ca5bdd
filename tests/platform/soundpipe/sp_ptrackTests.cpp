/*
 * Drives a pitch tracker with generated signals and checks the frequency and amplitude it reports.
 * Tracker owns a sound record and a created module, and leaves sp_ptrack_init to each test because
 * the hop and peak count vary. A test then streams samples through feed, which keeps the last
 * estimates written. The tests cover pure and harmonic tones, silence, noise with NaN samples,
 * refused settings and allocation while computing.
 */
#include "platform/soundpipe/sp_ptrack.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

// The rate is written before any test can call sp_ptrack_init, so the module is set up for the
// rate that the signal uses. The module is destroyed before its record.
struct Tracker {
    sp_data* sp = nullptr;
    sp_ptrack* ptrack = nullptr;
    explicit Tracker(int rate = 44100) {
        sp_create(&sp);
        sp->sr = rate;
        sp_ptrack_create(&ptrack);
    }
    ~Tracker() {
        sp_ptrack_destroy(&ptrack);
        sp_destroy(&sp);
    }
    // Feeds `count` samples of `signal` (by sample index); returns the last estimates.
    std::pair<float, float> feed(const std::function<float(int)>& signal, int count) {
        SPFLOAT frequency = -1.0f, amplitude = -1.0f;
        // The index restarts at 0 on each call, so a second feed begins its signal afresh while
        // the tracker keeps its history.
        for (int i = 0; i < count; ++i) {
            const SPFLOAT x = signal(i);
            sp_ptrack_compute(sp, ptrack, &x, &frequency, &amplitude);
        }
        return {frequency, amplitude};
    }
};

std::function<float(int)> sine(double hz, double rate, double amplitude = 0.5) {
    return [=](int i) { return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate)); };
}

TEST(sp_ptrack, FollowsTonesAcrossTheRangeAndRatesWithinAFractionOfAPercent) {
    struct Case {
        const char* name;
        double hz;
        int rate;
        int hop;
    } cases[] = {{"A2 at 44.1 kHz", 110, 44100, 2048},   {"A4 at 44.1 kHz", 440, 44100, 1024},
                 {"A4 at 48 kHz", 440, 48000, 4096},     {"1 kHz at 96 kHz", 1000, 96000, 2048},
                 {"3 kHz at 22.05 kHz", 3000, 22050, 512}, {"E7 at 44.1 kHz", 2637, 44100, 256}};
    for (const auto& c : cases) {
        Tracker t(c.rate);
        ASSERT_EQ(sp_ptrack_init(t.sp, t.ptrack, c.hop, 20), SP_OK) << c.name;
        // Eight hops give the estimate time to settle: at a hop of 2048 that is 16384 samples,
        // about 0.37 s at 44.1 kHz. The 0.3 % tolerance allows 0.33 Hz at 110 Hz.
        const auto [frequency, amplitude] = t.feed(sine(c.hz, c.rate), 8 * c.hop);
        EXPECT_NEAR(frequency, c.hz, c.hz * 0.003) << c.name;
        EXPECT_NEAR(amplitude, 0.5 / std::sqrt(2.0), 0.01) << c.name << ": RMS of the analysed input";
    }
}

TEST(sp_ptrack, FindsTheFundamentalOfAHarmonicToneEvenWhenItIsMissing) {
    struct Case {
        const char* name;
        std::vector<double> harmonics; // amplitudes of harmonics 1, 2, ...
    } cases[] = {{"sawtooth-like", {0.5, 0.25, 0.167, 0.125, 0.1, 0.083}},
                 {"strong second harmonic", {0.2, 0.6, 0.1}},
                 {"missing fundamental", {0.0, 0.4, 0.4, 0.4}}};
    constexpr double kFundamental = 196.0, kRate = 44100.0;
    for (const auto& c : cases) {
        Tracker t;
        ASSERT_EQ(sp_ptrack_init(t.sp, t.ptrack, 2048, 20), SP_OK);
        const auto [frequency, amplitude] = t.feed(
            [&](int i) {
                double x = 0.0;
                for (std::size_t h = 0; h < c.harmonics.size(); ++h)
                    x += c.harmonics[h] * std::sin(2.0 * std::numbers::pi * kFundamental * (h + 1) * i / kRate);
                return static_cast<float>(x);
            },
            8 * 2048);
        // With the fundamental missing, the partials are at 392, 588 and 784 Hz, and their spacing
        // of 196 Hz is the pitch. A tolerance of 1 Hz rejects octave errors at 98 or 392 Hz.
        EXPECT_NEAR(frequency, kFundamental, 1.0) << c.name;
        EXPECT_GT(amplitude, 0.0f) << c.name;
    }
}

TEST(sp_ptrack, SilenceKeepsTheLastFrequencyWithNoAmplitudeAndNoiseStaysFinite) {
    Tracker t;
    ASSERT_EQ(sp_ptrack_init(t.sp, t.ptrack, 1024, 20), SP_OK);
    auto [frequency, amplitude] = t.feed([](int) { return 0.0f; }, 8192);
    EXPECT_EQ(frequency, 0.0f) << "nothing tracked yet";
    EXPECT_EQ(amplitude, 0.0f);
    t.feed(sine(440, 44100), 8192);
    // Eight hops of silence follow the tone, so its samples no longer count towards the amplitude,
    // while the frequency holds near 440.
    std::tie(frequency, amplitude) = t.feed([](int) { return 0.0f; }, 8192);
    EXPECT_NEAR(frequency, 440.0f, 2.0f);
    EXPECT_EQ(amplitude, 0.0f);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // A NaN arrives at index 0 and every 977 samples after it. One NaN kept in the running sums
    // would spoil both estimates; the expected level is the RMS of uniform noise on [-1, 1], about
    // 0.577.
    std::tie(frequency, amplitude) = t.feed([&](int i) { return i % 977 == 0 ? NAN : noise(random); }, 16384);
    EXPECT_TRUE(std::isfinite(frequency));
    EXPECT_NEAR(amplitude, 1.0 / std::sqrt(3.0), 0.05);
}

TEST(sp_ptrack, RefusesSettingsOutOfRangeAndAnUninitialisedTrackerReadsZero) {
    Tracker t;
    SPFLOAT in = 1.0f, frequency = -1.0f, amplitude = -1.0f;
    EXPECT_EQ(sp_ptrack_compute(t.sp, t.ptrack, &in, &frequency, &amplitude), SP_OK);
    EXPECT_EQ(frequency, 0.0f);
    EXPECT_EQ(amplitude, 0.0f);
    // The accepted ranges are 64 to 16384 for the hop and 1 to 100 for the peaks. These cases
    // include the first value beyond each end, and the two calls after the loop accept the ends
    // themselves.
    struct Case {
        int hop, peaks;
    } refused[] = {{63, 20}, {16385, 20}, {0, 20}, {-4096, 20}, {4096, 0}, {4096, 101}, {4096, -1}};
    for (const auto& c : refused) {
        EXPECT_EQ(sp_ptrack_init(t.sp, t.ptrack, c.hop, c.peaks), SP_NOT_OK) << c.hop << " " << c.peaks;
        EXPECT_EQ(t.ptrack->hopSize, 0) << "left as it was";
    }
    EXPECT_EQ(sp_ptrack_init(t.sp, t.ptrack, 64, 1), SP_OK);
    EXPECT_EQ(sp_ptrack_init(t.sp, t.ptrack, 16384, 100), SP_OK);
}

TEST(sp_ptrack, ComputesWithoutAllocatingOnTheRenderThread) {
    Tracker t;
    ASSERT_EQ(sp_ptrack_init(t.sp, t.ptrack, 512, 20), SP_OK);
    // Built as a std::function before the watch starts, since making one may allocate. Passing it
    // to feed by reference then adds no allocation of the test's own.
    const auto signal = sine(330, 44100);
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        t.feed(signal, 4096);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    // A tracked pitch shows that the analysis ran within the watched 4096 samples, eight hops, so
    // the zero count is not that of an idle module.
    EXPECT_NEAR(t.ptrack->frequency, 330.0f, 1.0f);
}

} // namespace
