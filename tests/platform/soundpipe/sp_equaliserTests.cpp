// The band equaliser and the parametric equaliser against the magnitudes of their designs.
#include "platform/soundpipe/sp_eqfil.hpp"
#include "platform/soundpipe/sp_pareq.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

namespace {

using filtertest::Module;

std::unique_ptr<Module<sp_pareq>> pareq(double rate, float mode, float fc, float v, float q) {
    // The fields are set on the built module, and the unique_ptr hands its ownership to the
    // caller.
    auto m = std::make_unique<Module<sp_pareq>>(rate, sp_pareq_create, sp_pareq_init, sp_pareq_compute, sp_pareq_destroy);
    (*m)->mode = mode;
    (*m)->fc = fc;
    (*m)->v = v;
    (*m)->q = q;
    return m;
}
std::unique_ptr<Module<sp_eqfil>> eqfil(double rate, float freq, float bw, float gain) {
    auto m = std::make_unique<Module<sp_eqfil>>(rate, sp_eqfil_create, sp_eqfil_init, sp_eqfil_compute, sp_eqfil_destroy);
    (*m)->freq = freq;
    (*m)->bw = bw;
    (*m)->gain = gain;
    return m;
}
template <class M>
double gainOf(M& m, double hz, double rate) {
    // Each call of the module runs one sample, and its state stays. Measurements made in turn on
    // one module therefore start from whatever the previous tone left in the filter.
    return filtertest::gainAt([&](float x) { return (*m)(x); }, hz, rate, 60000);
}

// The cookbook's analog prototypes, at s = j tan(pi f / rate) / tan(pi fc / rate), A = sqrt(v).
double cookbookGain(int mode, double rate, double fc, double v, double q, double f) {
    // The tangents map digital frequency to the analog axis so that f = fc lands exactly on s = j.
    // Tones must stay below half the rate, where the tangent has its pole.
    const std::complex<double> s(0.0, std::tan(std::numbers::pi * f / rate) / std::tan(std::numbers::pi * fc / rate));
    const double A = std::sqrt(v), rootA = std::sqrt(A);
    std::complex<double> h;
    // At s = j the peak's s * s + 1 cancels, leaving (A / q) / (1 / (A * q)) = A * A = v. The low
    // shelf gives A * A = v at s = 0 and tends to 1 far above fc; the high shelf does the reverse.
    // At fc both shelves have magnitude A, the square root of v.
    if (mode == 0)
        h = (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0);
    else if (mode == 1)
        h = A * (s * s + (rootA / q) * s + A) / (A * s * s + (rootA / q) * s + 1.0);
    else
        h = A * (A * s * s + (rootA / q) * s + 1.0) / (s * s + (rootA / q) * s + A);
    return std::abs(h);
}

TEST(sp_pareq, EachModeFollowsTheCookbookMagnitude) {
    struct Case { double rate; float fc; float v; float q; double f; };
    // Values of v above 1 boost and those below 1 cut, with tones both on fc and away from it.
    const Case cases[] = {{44100, 1000, 4, 0.707f, 1000}, {44100, 1000, 4, 0.707f, 300},  {44100, 1000, 0.25f, 2, 1000},
                          {44100, 1000, 0.25f, 2, 3000},  {22050, 5000, 10, 1, 8000},     {48000, 200, 0.1f, 0.5f, 100},
                          {96000, 12000, 2, 0.707f, 20000}, {192000, 60, 8, 1.5f, 60},    {192000, 60, 8, 1.5f, 600}};
    for (int mode : {0, 1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " at " << c.rate << " Hz, fc " << c.fc << ", v " << c.v
                                              << ", q " << c.q << ", tone " << c.f);
            auto m = pareq(c.rate, static_cast<float>(mode), c.fc, c.v, c.q);
            // Comparing in decibels makes the tolerance relative, so deep cuts are held as tightly
            // as boosts.
            EXPECT_NEAR(filtertest::dB(gainOf(m, c.f, c.rate)),
                        filtertest::dB(cookbookGain(mode, c.rate, c.fc, c.v, c.q, c.f)), 0.1);
        }
}

TEST(sp_pareq, ThePeakAndTheShelvesReachTheirGains) {
    const double rate = 44100;
    auto peak = pareq(rate, 0, 2000, 5, 1);
    EXPECT_NEAR(gainOf(peak, 2000, rate), 5.0, 0.02);
    EXPECT_NEAR(gainOf(peak, 30, rate), 1.0, 0.02);
    auto low = pareq(rate, 1, 1000, 5, 0.707f);
    EXPECT_NEAR(gainOf(low, 20, rate), 5.0, 0.02);
    // The corner of a shelf sits halfway in decibels: v = 5 gives about 2.236 there, against 5 on
    // the shelf and 1 beyond it.
    EXPECT_NEAR(gainOf(low, 1000, rate), std::sqrt(5.0), 0.02);
    EXPECT_NEAR(gainOf(low, 18000, rate), 1.0, 0.02);
    auto high = pareq(rate, 2, 1000, 5, 0.707f);
    EXPECT_NEAR(gainOf(high, 20, rate), 1.0, 0.02);
    EXPECT_NEAR(gainOf(high, 20000, rate), 5.0, 0.05);
}

TEST(sp_eqfil, BoostsOrCutsItsBandToTheGainAndLeavesTheRest) {
    struct Case { double rate; float freq; float bw; float gain; };
    const Case cases[] = {{44100, 1000, 100, 10}, {44100, 1000, 300, 0.1f}, {22050, 5000, 1000, 3},
                          {96000, 200, 40, 5},    {192000, 15000, 2000, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.freq << " Hz / " << c.bw << " Hz, gain " << c.gain);
        auto m = eqfil(c.rate, c.freq, c.bw, c.gain);
        // Dividing by the wanted gain gives 1% relative accuracy for a gain of 10 and of 0.1
        // alike.
        EXPECT_NEAR(gainOf(m, c.freq, c.rate) / c.gain, 1.0, 0.01);
        EXPECT_NEAR(gainOf(m, c.freq / 8, c.rate), 1.0, 0.05);
        // The band's edges, where |H|^2 = (1 + K^2) / 2, lie about the bandwidth apart.
        const double edge = std::sqrt((1.0 + c.gain * c.gain) / 2.0);
        EXPECT_NEAR(gainOf(m, c.freq - c.bw / 2, c.rate) / edge, 1.0, 0.06);
        EXPECT_NEAR(gainOf(m, c.freq + c.bw / 2, c.rate) / edge, 1.0, 0.06);
    }
    // Kept out of the table because the ratio check above would divide by a gain of 0.
    auto notch = eqfil(44100, 1000, 100, 0);
    EXPECT_LT(gainOf(notch, 1000, 44100), 0.01) << "a gain of 0 is a notch";
}

TEST(sp_equaliser, BothStayFiniteOverTheirFieldsAtEveryRate) {
    for (double rate : filtertest::kRates)
        for (float freq : {-5.0f, 0.0f, 12.0f, 1000.0f, 20000.0f, 96000.0f}) {
            for (float bw : {-1.0f, 0.0f, 100.0f, 20000.0f})
                for (float gain : {-1.0f, 0.0f, 10.0f}) {
                    // A new module for each combination keeps one setting's filter state from
                    // affecting the next result.
                    auto m = eqfil(rate, freq, bw, gain);
                    EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*m)(x); }, 5e4f)) << rate << " " << freq << " " << bw << " " << gain;
                }
            for (float mode : {0.0f, 1.0f, 2.0f})
                for (float v : {-1.0f, 0.0f, 10.0f})
                    for (float q : {-1.0f, 0.0f, 2.0f}) {
                        // The design formula has no usable value at v = -1, where it takes a
                        // square root, or at q = 0, where it divides, so only a finite, bounded
                        // output is asked for.
                        auto m = pareq(rate, mode, freq, v, q);
                        EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*m)(x); }, 5e4f))
                            << rate << " " << mode << " " << freq << " " << v << " " << q;
                    }
        }
}

} // namespace
