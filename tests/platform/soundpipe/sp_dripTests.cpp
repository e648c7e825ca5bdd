/*
 * Shakes a water-drop model with a one-frame trigger and judges the sound by its peak level and
 * its spectrum. The fixture owns a record and a module, and state carries over between runs of one
 * fixture, so a silent run can precede the shake.
 */
#include "platform/soundpipe/sp_drip.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Drip {
    sp_data* sp = nullptr;
    sp_drip* p = nullptr;
    explicit Drip(float deattack, int rate = 44100) {
        sp_create(&sp);
        // The rate goes in before init, so anything init works out from it uses the requested
        // value.
        sp->sr = rate;
        sp_drip_create(&p);
        EXPECT_EQ(sp_drip_init(sp, p, deattack), SP_OK);
    }
    ~Drip() {
        sp_drip_destroy(&p);
        sp_destroy(&sp);
    }
    std::vector<float> run(std::size_t frames, bool shake) {
        std::vector<float> out(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            // Only frame 0 of a shaken run carries the trigger; the other frames pass 0.
            const SPFLOAT fire = shake && i == 0 ? 1.0f : 0.0f;
            sp_drip_compute(sp, p, &fire, &out[i]);
        }
        return out;
    }
};

float peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float m = 0.0f;
    for (std::size_t i = from; i < to; ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

TEST(sp_drip, IsSilentUntilShakenAndFallsSilentOnceTheShakesEnergyHasFaded) {
    Drip d(0.1f);
    d.p->num_tubes = 100.0f;
    EXPECT_EQ(peak(d.run(4096, false), 0, 4096), 0.0f);
    const auto out = d.run(44100 * 3, true);
    EXPECT_GT(peak(out, 0, 2048), 1e-3f);
    EXPECT_LT(peak(out, 44100 * 2, out.size()), 1e-12f);
    EXPECT_EQ(sp_drip_init(nullptr, d.p, 1.0f), SP_NOT_OK);
}

TEST(sp_drip, ADropRingsAtItsResonanceAndRisesByAtMostHalf) {
    Drip d(0.9f);
    d.p->num_tubes = 0.0f;
    // Giving the three resonances one frequency leaves a single region to look for. The bounds
    // below are 1000 Hz and one and a half times that, each with 20 Hz of margin.
    d.p->freq = d.p->freq1 = d.p->freq2 = 1000.0f;
    const auto out = d.run(4096, true);
    const double f = sptest::peakFrequency(sptest::magnitudes(out), 44100.0);
    EXPECT_GT(f, 980.0);
    EXPECT_LT(f, 1520.0);
}

TEST(sp_drip, EnergyReturnKeepsTheDrippingGoing) {
    auto lateLevel = [](float energyReturn) {
        Drip d(0.9f);
        d.p->num_tubes = 100.0f;
        d.p->shake_max = energyReturn;
        const auto out = d.run(44100 * 8, true);
        // Only the eighth second is measured, long after the single shake, so sound there must
        // come from returned energy.
        return peak(out, 44100 * 7, out.size());
    };
    EXPECT_LT(lateLevel(0.0f), 1e-12f);
    EXPECT_GT(lateLevel(100.0f), 1e-3f);
}

} // namespace
