// The Korg 35, TB-303 style and three-pole resonant low-pass modules: their slopes, their
// resonance peaks and their bounds.
#include "platform/soundpipe/sp_lpf18.hpp"
#include "platform/soundpipe/sp_tbvcf.hpp"
#include "platform/soundpipe/sp_wpkorg35.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using filtertest::Module;

// A module of each kind at a cutoff, a resonance and a drive (saturation or distortion; the
// TB-303's asymmetry at its default).
struct Kind {
    const char* name;
    // Builds a new module on each call, so no filter state passes from one measurement to the
    // next.
    std::function<filtertest::Step(double rate, float cutoff, float res, float drive)> make;
    double octaveSlopeDb; // the fall from two to four times the cutoff
};

template <class M>
filtertest::Step own(std::shared_ptr<Module<M>> m) {
    // Capturing the shared pointer by value keeps the module alive as long as any copy of the
    // step. Such copies share one filter state, so a fresh run needs a new call to make.
    return [m](float x) { return (*m)(x); };
}

// The table hides the differing field names: the cutoff goes to cutoff or fco, and the drive to
// saturation or dist. Tests can then loop over the kinds with the same four arguments. The slopes
// follow from 6 dB per octave for each pole.
const Kind kKinds[] = {
    {"Korg 35",
     [](double rate, float cutoff, float res, float drive) {
         auto m = std::make_shared<Module<sp_wpkorg35>>(rate, sp_wpkorg35_create, sp_wpkorg35_init, sp_wpkorg35_compute,
                                                        sp_wpkorg35_destroy);
         (*m)->cutoff = cutoff;
         (*m)->res = res;
         (*m)->saturation = drive;
         return own(m);
     },
     12.0},
    {"TB-303",
     [](double rate, float cutoff, float res, float drive) {
         auto m = std::make_shared<Module<sp_tbvcf>>(rate, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy);
         (*m)->fco = cutoff;
         (*m)->res = res;
         (*m)->dist = drive;
         return own(m);
     },
     24.0},
    {"three-pole",
     [](double rate, float cutoff, float res, float drive) {
         auto m = std::make_shared<Module<sp_lpf18>>(rate, sp_lpf18_create, sp_lpf18_init, sp_lpf18_compute, sp_lpf18_destroy);
         (*m)->cutoff = cutoff;
         (*m)->res = res;
         (*m)->dist = drive;
         return own(m);
     },
     18.0},
};

double gain(const Kind& kind, float cutoff, float res, double hz) {
    // Small signals, no drive: the modules' nearly linear region.
    return filtertest::gainAt(kind.make(44100, cutoff, res, 0.0f), hz, 44100, 20000, 0.01);
}

TEST(sp_resonantLowPass, EachFallsAtItsSlopeAboveTheCutoffAndPeaksWithResonance) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // With the cutoff at 500 Hz, the tones lie at four and eight times the cutoff, where the
        // fall is close to its final slope. A gain that drops to a quarter over this octave gives
        // 12 dB.
        const double slope = filtertest::dB(gain(kind, 500, 0.0f, 2000)) - filtertest::dB(gain(kind, 500, 0.0f, 4000));
        EXPECT_NEAR(slope, kind.octaveSlopeDb, 2.5);
        // Dividing by the gain at 100 Hz removes any change of the passband level with resonance,
        // so the two ratios compare only the shape near the cutoff.
        const double flat = gain(kind, 1000, 0.0f, 1000) / gain(kind, 1000, 0.0f, 100);
        const double peaked = gain(kind, 1000, 1.7f, 1000) / gain(kind, 1000, 1.7f, 100);
        EXPECT_LT(flat, 0.9);
        EXPECT_GT(peaked, 2.0 * flat) << "resonance raises a peak near the cutoff";
    }
}

TEST(sp_resonantLowPass, EachStaysBoundedOverItsFieldsAtEveryRate) {
    // Each combination gets a new module, so a failure belongs to the settings printed with it.
    // The cutoffs run from just below zero to 96000 Hz, beyond half of any rate under 192 kHz.
    for (const Kind& kind : kKinds)
        for (double rate : filtertest::kRates)
            for (float cutoff : {-0.0001f, 0.0f, 12.0f, 1000.0f, 22050.0f, 96000.0f})
                for (float res : {-1.0f, 0.0f, 1.0f, 2.0f, 5.0f})
                    for (float drive : {0.0f, 4.0f, 10.0f})
                        EXPECT_TRUE(filtertest::staysFinite(kind.make(rate, cutoff, res, drive), 20.0f))
                            << kind.name << " " << rate << " " << cutoff << " " << res << " " << drive;
}

TEST(sp_resonantLowPass, ACutoffAtOrBelowZeroActsAsTheLowestCutoff) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto below = kind.make(44100, -0.0001f, 1.0f, 0.0f);
        auto lowest = kind.make(44100, 1.0f, 1.0f, 0.0f);
        for (int n = 0; n < 2000; ++n) {
            // A square wave with a period of 100 samples, 441 Hz here, keeps the filters moving.
            // Equality is exact because a cutoff held to the lowest value must lead to the same
            // arithmetic as that value itself.
            const float x = (n % 100) < 50 ? 0.5f : -0.5f;
            ASSERT_EQ(below(x), lowest(x)) << n;
        }
    }
}

TEST(sp_resonantLowPass, TheTB303AsymmetryShapesOnlyTheResonance) {
    auto render = [](float asym, float res) {
        Module<sp_tbvcf> m(44100, sp_tbvcf_create, sp_tbvcf_init, sp_tbvcf_compute, sp_tbvcf_destroy);
        m->fco = 800;
        m->res = res;
        m->asym = asym;
        // The input is a square wave of 100 whole cycles that add up to zero. A lasting offset in
        // the output therefore builds up in the sum, which makes it a measure of lost symmetry.
        double sum = 0.0;
        for (int n = 0; n < 20000; ++n) sum += m((n % 200) < 100 ? 0.3f : -0.3f);
        return sum;
    };
    // Both asymmetry settings must give the same sum when the resonance is 0; with a resonance of
    // 1.5 the sums must part by more than 1.
    EXPECT_NEAR(render(0.0f, 0.0f), render(1.0f, 0.0f), 1e-9) << "no resonance, nothing to shape";
    EXPECT_GT(std::fabs(render(1.0f, 1.5f) - render(0.0f, 1.5f)), 1.0) << "the swings lose their symmetry";
}

} // namespace
