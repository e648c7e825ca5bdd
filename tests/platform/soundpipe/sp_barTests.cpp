/*
 * Tests a struck stiff bar simulated on a grid of points. The Bar fixture creates and initialises
 * the module at a chosen rate, and strike() excites it once and records the ringing. The tests
 * cover refused arguments, the number of grid points against the stability limit, and the pitch
 * found in the spectrum of a strike.
 */
#include "platform/soundpipe/sp_bar.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Owns the data record and the module for its lifetime. The rate is set before sp_bar_init because
// the grid depends on it.
struct Bar {
    sp_data* sp = nullptr;
    sp_bar* p = nullptr;
    Bar(float K, float b, int rate = 44100) {
        sp_create(&sp);
        sp->sr = rate;
        sp_bar_create(&p);
        EXPECT_EQ(sp_bar_init(sp, p, K, b), SP_OK);
    }
    ~Bar() {
        sp_bar_destroy(&p);
        sp_destroy(&sp);
    }
    std::vector<float> strike(std::size_t frames) {
        std::vector<float> out(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            // The trigger is non-zero for the first frame alone, so the rest of the buffer is free
            // ringing.
            const SPFLOAT fire = i == 0 ? 1.0f : 0.0f;
            sp_bar_compute(sp, p, &fire, &out[i]);
        }
        return out;
    }
};

TEST(sp_bar, RefusesAStiffnessOfZeroOrLessAndANegativeLoss) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_bar* p = nullptr;
    sp_bar_create(&p);
    EXPECT_EQ(sp_bar_init(sp, p, 0.0f, 0.001f), SP_NOT_OK);
    EXPECT_EQ(sp_bar_init(sp, p, 3.0f, -1.0f), SP_NOT_OK);
    EXPECT_EQ(sp_bar_init(nullptr, p, 3.0f, 0.001f), SP_NOT_OK);
    sp_bar_destroy(&p);
    sp_destroy(&sp);
}

TEST(sp_bar, TheGridIsTheCoarsestTheSchemeIsStableOn) {
    struct Case { int rate; float K, b; };
    const Case cases[] = {{44100, 3.0f, 0.0001f}, {22050, 3.0f, 0.0001f}, {192000, 1.0f, 0.01f}};
    for (const Case& c : cases) {
        Bar bar(c.K, c.b, c.rate);
        const double k = 1.0 / c.rate, kappa = 30.0 * c.K;
        // Smallest stable spacing on a bar of length 1. For the first row kappa is 90 and hMin
        // about 0.0639, so 1 / hMin = 15.65 and 15 points remain; truncating keeps the real
        // spacing at or above hMin.
        const double hMin = std::sqrt(2.0 * k * (c.b + std::sqrt(c.b * c.b + kappa * kappa)));
        EXPECT_EQ(bar.p->points, static_cast<int>(1.0 / hMin)) << c.rate;
    }
}

TEST(sp_bar, ASimplySupportedBarSoundsAtItsFirstModeAndStaysFinite) {
    // Pivoting ends: modes at kappa pi n^2 / 2, the first at 30 K pi / 2 Hz.
    Bar bar(3.0f, 0.0001f);
    bar.p->bcL = bar.p->bcR = 2.0f;
    bar.p->pos = 0.5f;
    bar.p->wid = 0.2f;
    bar.p->scan = 0.0f;
    const auto out = bar.strike(16384);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    const double f = sptest::peakFrequency(sptest::magnitudes(out), 44100.0);
    // The first mode is at 141.4 Hz and the tolerance about 4.2 Hz, wider than the 2.7 Hz between
    // bins of 16384 frames. The second mode lies four times higher, so it cannot pass for the
    // first.
    EXPECT_NEAR(f, 90.0 * std::numbers::pi / 2.0, 141.4 * 0.03);
}

} // namespace
