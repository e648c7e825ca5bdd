#include "platform/soundpipe/sp_autowah.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using platform::soundpipe::autowahSample;

sp_autowah makeWah(float wah, float wetDry, float level) {
    sp_data data;
    sp_autowah w;
    sp_autowah_init(&data, &w);
    w.wah = wah;
    w.wet_dry = wetDry;
    w.level = level;
    return w;
}

// The steady peak of the output for a sine of `amplitude` at `frequency` (the last 0.1 s of 1 s).
double steadyPeak(sp_autowah w, double frequency, double amplitude) {
    double peak = 0.0;
    for (int i = 0; i < 44100; ++i) {
        const auto x = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0));
        const float y = autowahSample(w, x);
        if (i >= 39690) peak = std::max(peak, static_cast<double>(std::fabs(y)));
    }
    return peak;
}

// Wah 0 holds the band at 200 Hz (peak gain 3); wah 1 moves it up as far as the envelope drives it.
TEST(SpAutowah, TheWahWidensTheSweepThatTheEnvelopeDrives) {
    EXPECT_NEAR(steadyPeak(makeWah(0.0f, 100.0f, 1.0f), 200.0, 0.5) / 0.5, 3.0, 0.05);
    EXPECT_LT(steadyPeak(makeWah(0.0f, 100.0f, 1.0f), 6400.0, 0.5) / 0.5, 0.15);
    // A loud 6400 Hz tone drives the follower to the top of the sweep at wah 1.
    EXPECT_NEAR(steadyPeak(makeWah(1.0f, 100.0f, 1.0f), 6400.0, 0.5) / 0.5, 3.0, 0.3);
    // A quiet one leaves the band low, so the same tone is cut.
    EXPECT_LT(steadyPeak(makeWah(1.0f, 100.0f, 1.0f), 6400.0, 0.01) / 0.01, 0.5);
}

TEST(SpAutowah, MixAndLevelScaleDryAndFilteredSignal) {
    auto dry = makeWah(0.7f, 0.0f, 0.4f);
    for (float x : {0.9f, -0.25f, 0.001f}) EXPECT_EQ(autowahSample(dry, x), 0.4f * x) << "wet_dry 0 is the input";
    const double wet = steadyPeak(makeWah(0.0f, 100.0f, 0.5f), 200.0, 0.2);
    const double half = steadyPeak(makeWah(0.0f, 50.0f, 0.5f), 200.0, 0.2);
    EXPECT_NEAR(wet, 0.5 * 3.0 * 0.2, 0.01);
    // At the centre the band-pass is in phase with the input: half of 3 plus half of 1.
    EXPECT_NEAR(half, 0.5 * 2.0 * 0.2, 0.01);
}

TEST(SpAutowah, StaysFiniteForLoudInputsAndAnySettings) {
    const float settings[] = {-5.0f, 0.0f, 1.0f, 250.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float s : settings) {
        auto w = makeWah(s, s, 1.0f);
        for (int i = 0; i < 4410; ++i) {
            const float x = (i % 7 == 0) ? 1000.0f : -1e6f * static_cast<float>(i % 3);
            ASSERT_TRUE(std::isfinite(autowahSample(w, x))) << s << " at " << i;
        }
    }
}

} // namespace
