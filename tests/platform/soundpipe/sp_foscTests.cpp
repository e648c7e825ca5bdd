/*
 * Renders an FM oscillator from a sine table and checks it against theory: a plain sine at index
 * 0, Bessel-function sideband levels at higher indices, and bounded output for extreme fields. The
 * fixture builds record, table and oscillator in that order and destroys them in reverse, so the
 * table outlives the oscillator that was given it.
 */
#include "platform/soundpipe/sp_fosc.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

struct SineFosc {
    explicit SineFosc(int rate = 44100) {
        sp_create(&sp);
        sp->sr = rate;
        sp_ftbl_create(sp, &ft, 4096);
        // One full period with the end point left out: entry 4096 would equal entry 0.
        for (std::size_t i = 0; i < 4096; ++i) ft->tbl[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 4096));
        sp_fosc_create(&osc);
        sp_fosc_init(sp, osc, ft);
    }
    ~SineFosc() {
        sp_fosc_destroy(&osc);
        sp_ftbl_destroy(&ft);
        sp_destroy(&sp);
    }
    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames);
        for (float& x : out) sp_fosc_compute(sp, osc, nullptr, &x);
        return out;
    }
    sp_data* sp = nullptr;
    sp_ftbl* ft = nullptr;
    sp_fosc* osc = nullptr;
};

TEST(SpFosc, IndexZeroGivesThePlainCarrier) {
    SineFosc s;
    s.osc->freq = 300.0f;
    s.osc->car = 2.0f;
    s.osc->mod = 0.7f;
    s.osc->indx = 0.0f;
    s.osc->amp = 0.5f;
    // The carrier runs at freq * car = 600 Hz, and an index of 0 must cancel the effect of mod.
    const auto out = s.render(4096);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5 * std::sin(2.0 * std::numbers::pi * 600.0 * i / 44100.0), 2e-5) << i;
}

TEST(SpFosc, SidebandsFollowTheBesselFunctionsOfTheIndex) {
    for (float index : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(index);
        SineFosc s;
        s.osc->freq = 1000.0f;
        s.osc->car = 1.0f;
        // The modulator runs at 1000 * 0.25 = 250 Hz, which puts the sidebands looked for at 750
        // and 1250 Hz, then 500 and 1500 Hz.
        s.osc->mod = 0.25f;
        s.osc->indx = index;
        s.osc->amp = 1.0f;
        const auto mags = sptest::magnitudes(s.render(65536));
        const double binHz = 44100.0 / 65536.0;
        // The component's level from the power of its window lobe, whatever its place between bins.
        auto at = [&](double hz) {
            const auto k = static_cast<std::size_t>(std::lround(hz / binHz));
            double power = 0.0;
            // Thirteen bins of about 0.67 Hz span under 9 Hz, so neighbouring components 250 Hz
            // apart never mix.
            for (std::size_t j = k - 6; j <= k + 6; ++j) power += mags[j] * mags[j];
            return std::sqrt(power);
        };
        const double carrier = at(1000.0);
        for (int k = 1; k <= 2; ++k) {
            // Dividing by the carrier cancels the scale of the spectrum. An index of 1 gives 0.440
            // / 0.765, about 0.575, for the first pair; the absolute value is needed because
            // magnitudes carry no sign.
            const double expected = std::fabs(std::cyl_bessel_j(double(k), double(index)) /
                                              std::cyl_bessel_j(0.0, double(index)));
            EXPECT_NEAR(at(1000.0 + 250.0 * k) / carrier, expected, 0.02 * expected + 0.002) << "upper " << k;
            EXPECT_NEAR(at(1000.0 - 250.0 * k) / carrier, expected, 0.02 * expected + 0.002) << "lower " << k;
        }
    }
}

TEST(SpFosc, AnyFiniteFieldGivesFiniteBoundedOutputAtEveryRate) {
    const float big = std::numeric_limits<float>::max();
    // Products such as 440 * big overflow a float to infinity, so the phase arithmetic has to cope
    // with more than large numbers.
    const float fields[][4] = {{-440.0f, 1.0f, 1.0f, 1.0f}, {big, 1.0f, 1.0f, 1.0f}, {440.0f, big, big, big},
                               {440.0f, -3.0f, 1000.0f, 1000.0f}, {20000.0f, 1000.0f, 1000.0f, -1000.0f}};
    for (int rate : {22050, 44100, 48000, 96000, 192000}) {
        for (const auto& f : fields) {
            SineFosc s(rate);
            s.osc->freq = f[0];
            s.osc->car = f[1];
            s.osc->mod = f[2];
            s.osc->indx = f[3];
            s.osc->amp = 1.0f;
            for (float x : s.render(2048)) {
                ASSERT_TRUE(std::isfinite(x));
                // The sine table peaks at 1 and amp is 1, so no field may push a sample beyond
                // that.
                ASSERT_LE(std::fabs(x), 1.0f);
            }
        }
    }
}

} // namespace
