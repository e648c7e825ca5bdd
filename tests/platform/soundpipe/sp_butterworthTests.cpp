// The four Butterworth modules against their documented magnitudes.
#include "platform/soundpipe/sp_butbp.hpp"
#include "platform/soundpipe/sp_butbr.hpp"
#include "platform/soundpipe/sp_buthp.hpp"
#include "platform/soundpipe/sp_butlp.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

using filtertest::Module;

// Maps a frequency in hertz to the axis on which the bilinear transform places it. A quarter of
// the rate maps to 1, and the result grows without bound towards half the rate.
double warp(double hz, double rate) { return std::tan(std::numbers::pi * hz / rate); }

// A module of each kind, at `freq` and (for the band modules) `bw`.
struct Kind {
    // Pairs a factory for a running filter with the formula it is measured against, so one test
    // body serves all the modules.
    const char* name;
    std::function<filtertest::Step(double rate, float freq, float bw)> make;
    // The documented magnitude at `f`.
    std::function<double(double rate, double freq, double bw, double f)> gain;
};

template <class M>
filtertest::Step own(std::shared_ptr<Module<M>> m) {
    // The lambda captures the shared pointer by value, which keeps the module alive as long as the
    // returned step, after the factory's own pointer is gone.
    return [m](float x) { return (*m)(x); };
}

// The band modules' prewarped bandwidth B = (1 + W^2) tan(pi bw / rate).
double bandB(double rate, double freq, double bw) {
    const double W = warp(freq, rate);
    // Bandwidths below 1 Hz count as 1 Hz, so B stays above 0 and the band formulas do not
    // collapse at bw = 0.
    return (1.0 + W * W) * warp(std::max(bw, 1.0), rate);
}
// |band-pass|: B t / sqrt((W^2 - t^2)^2 + (B t)^2), t = tan(pi f / rate).
double bandPassGain(double rate, double freq, double bw, double f) {
    const double W = warp(freq, rate), B = bandB(rate, freq, bw), t = warp(f, rate);
    // At the centre t equals W, the first term vanishes and the gain is 1. Where |W^2 - t^2|
    // equals B t it is 1 / sqrt(2), which defines the band edges.
    return B * t / std::hypot(W * W - t * t, B * t);
}

// The order matters: the corner test takes entries 0 and 1 as the pass filters and 2 and 3 as the
// band filters, by index.
const Kind kKinds[] = {
    {"low-pass",
     [](double rate, float freq, float) {
         auto m = std::make_shared<Module<sp_butlp>>(rate, sp_butlp_create, sp_butlp_init, sp_butlp_compute, sp_butlp_destroy);
         (*m)->freq = freq;
         return own(m);
     },
     [](double rate, double freq, double, double f) { return 1.0 / std::sqrt(1.0 + std::pow(warp(f, rate) / warp(freq, rate), 4.0)); }},
    {"high-pass",
     [](double rate, float freq, float) {
         auto m = std::make_shared<Module<sp_buthp>>(rate, sp_buthp_create, sp_buthp_init, sp_buthp_compute, sp_buthp_destroy);
         (*m)->freq = freq;
         return own(m);
     },
     [](double rate, double freq, double, double f) { return 1.0 / std::sqrt(1.0 + std::pow(warp(freq, rate) / warp(f, rate), 4.0)); }},
    {"band-pass",
     [](double rate, float freq, float bw) {
         auto m = std::make_shared<Module<sp_butbp>>(rate, sp_butbp_create, sp_butbp_init, sp_butbp_compute, sp_butbp_destroy);
         (*m)->freq = freq;
         (*m)->bw = bw;
         return own(m);
     },
     bandPassGain},
    {"band-reject",
     [](double rate, float freq, float bw) {
         auto m = std::make_shared<Module<sp_butbr>>(rate, sp_butbr_create, sp_butbr_init, sp_butbr_compute, sp_butbr_destroy);
         (*m)->freq = freq;
         (*m)->bw = bw;
         return own(m);
     },
     [](double rate, double freq, double bw, double f) {
         const double W = warp(freq, rate), B = bandB(rate, freq, bw), t = warp(f, rate);
         // Complement of the band-pass: the squares of the two gains add up to 1, so this one is 0
         // at the centre and 1 / sqrt(2) at the same edges.
         return std::fabs(W * W - t * t) / std::hypot(W * W - t * t, B * t);
     }},
};

TEST(sp_butterworth, EachModuleFollowsItsDocumentedMagnitude) {
    struct Case { double rate; float freq; float bw; double f; };
    const Case cases[] = {{44100, 1000, 100, 1000},  {44100, 1000, 100, 1040},   {44100, 1000, 300, 500},
                          {44100, 1000, 300, 4000},  {22050, 5000, 2000, 5000},  {22050, 5000, 2000, 8000},
                          {48000, 200, 50, 800},     {96000, 20000, 5000, 15000}, {192000, 60, 20, 60},
                          {192000, 60, 20, 240}};
    for (const Kind& kind : kKinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << kind.name << " at " << c.rate << " Hz, " << c.freq << " Hz / "
                                              << c.bw << " Hz, tone " << c.f);
            const double expected = kind.gain(c.rate, c.freq, c.bw, c.f);
            // This skips the band-reject at its own centre, as in the first row, where the
            // expected gain is 0 and has no finite level in decibels.
            if (expected < 1e-3) continue; // below the measurement's floor
            const double measured = filtertest::gainAt(kind.make(c.rate, c.freq, c.bw), c.f, c.rate, 60000);
            EXPECT_NEAR(filtertest::dB(measured), filtertest::dB(expected), 0.1);
        }
}

TEST(sp_butterworth, TheCornersLieMinusThreeDecibelsDown) {
    const double rate = 44100;
    // The pass filters at their cutoff; the band filters at both edges, which lie about the
    // bandwidth apart.
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(filtertest::dB(filtertest::gainAt(kKinds[k].make(rate, 1000, 0), 1000, rate)), -3.01, 0.05) << kKinds[k].name;
    const double W = warp(2000, rate), B = bandB(rate, 2000, 100);
    // The edges solve W^2 - t^2 = +B t and -B t, whose positive roots differ by exactly B. For
    // 2000 Hz and 100 Hz at 44100 Hz, W is about 0.1434 and B 0.00727, giving t1 = 0.1399 and t2 =
    // 0.1471, or about 1951 and 2051 Hz.
    const double t1 = (-B + std::sqrt(B * B + 4 * W * W)) / 2, t2 = t1 + B;
    const double f1 = std::atan(t1) * rate / std::numbers::pi, f2 = std::atan(t2) * rate / std::numbers::pi;
    EXPECT_NEAR(f2 - f1, 100.0, 2.0);
    for (int k = 2; k < 4; ++k)
        for (double f : {f1, f2})
            EXPECT_NEAR(filtertest::dB(filtertest::gainAt(kKinds[k].make(rate, 2000, 100), f, rate, 60000)), -3.01, 0.1)
                << kKinds[k].name << " at " << f;
    // The corners alone would not tell the two band filters apart, since both are 3 dB down there.
    // The centre does: one passes it whole, the other removes it.
    EXPECT_NEAR(filtertest::gainAt(kKinds[2].make(rate, 2000, 100), 2000, rate, 60000), 1.0, 0.01);
    EXPECT_LT(filtertest::gainAt(kKinds[3].make(rate, 2000, 100), 2000, rate, 60000), 0.01);
}

// The fields go beyond the usable range on both sides: zero and negative values, and 96000 Hz,
// which is at or past half the rate for rates up to 192 kHz, where the tangent in the warping has
// its pole.
TEST(sp_butterworth, StaysFiniteOverItsFieldsAtEveryRate) {
    for (const Kind& kind : kKinds)
        for (double rate : filtertest::kRates)
            for (float freq : {-5.0f, 0.0f, 12.0f, 1000.0f, 20000.0f, 96000.0f})
                for (float bw : {-1.0f, 0.0f, 100.0f, 20000.0f})
                    EXPECT_TRUE(filtertest::staysFinite(kind.make(rate, freq, bw), 4000.0f))
                        << kind.name << " " << rate << " " << freq << " " << bw;
}

} // namespace
