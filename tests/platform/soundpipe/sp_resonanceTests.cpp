// The resonant band-pass, modal resonance and formant modules: their peaks, their widths and
// their bounds.
#include "platform/soundpipe/sp_fofilt.hpp"
#include "platform/soundpipe/sp_mode.hpp"
#include "platform/soundpipe/sp_reson.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using filtertest::Module;

// The fields are set after the module is constructed, so they replace the defaults. The pointer
// lets the helper hand over the module without moving it.
std::unique_ptr<Module<sp_reson>> reson(double rate, float freq, float bw) {
    auto m = std::make_unique<Module<sp_reson>>(rate, sp_reson_create, sp_reson_init, sp_reson_compute, sp_reson_destroy);
    (*m)->freq = freq;
    (*m)->bw = bw;
    return m;
}
std::unique_ptr<Module<sp_mode>> mode(double rate, float freq, float q) {
    auto m = std::make_unique<Module<sp_mode>>(rate, sp_mode_create, sp_mode_init, sp_mode_compute, sp_mode_destroy);
    (*m)->freq = freq;
    (*m)->q = q;
    return m;
}
std::unique_ptr<Module<sp_fofilt>> formant(double rate, float freq, float atk, float dec) {
    auto m = std::make_unique<Module<sp_fofilt>>(rate, sp_fofilt_create, sp_fofilt_init, sp_fofilt_compute, sp_fofilt_destroy);
    (*m)->freq = freq;
    (*m)->atk = atk;
    (*m)->dec = dec;
    return m;
}

template <class M>
double gainOf(M& m, double hz, double rate) {
    // The first dereference reaches the Module and the call runs one sample through it, so the
    // same template serves all three kinds. Repeated measurements use the same module and its
    // state.
    return filtertest::gainAt([&](float x) { return (*m)(x); }, hz, rate, 100000);
}

TEST(sp_resonance, EachPeaksAtItsFrequencyWithItsDocumentedGain) {
    struct Case { double rate; float freq; float width; };
    const Case cases[] = {{44100, 4000, 1000}, {44100, 500, 50}, {22050, 10000, 500}, {96000, 200, 20}, {192000, 12000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.freq << " Hz");
        auto r = reson(c.rate, c.freq, c.width);
        EXPECT_NEAR(gainOf(r, c.freq, c.rate), 1.0, 0.01) << "unit peak";
        EXPECT_LT(gainOf(r, c.freq * 0.5, c.rate), 0.9);
        // At 22050 Hz, 1.5 times 10000 is 15000 Hz, above the Nyquist frequency of 11025. Sampled,
        // it equals a tone at 7050 Hz, which is still well off the peak.
        EXPECT_LT(gainOf(r, c.freq * 1.5, c.rate), 0.9);
        const float q = c.freq / c.width;
        auto m = mode(c.rate, c.freq, q);
        // Dividing by q makes the tolerance relative: 4000 / 1000 gives a Q of 4, so the raw gain
        // may lie between 3.96 and 4.04.
        EXPECT_NEAR(gainOf(m, c.freq, c.rate) / q, 1.0, 0.01) << "a gain of Q at the mode";
        auto f = formant(c.rate, c.freq, 0.002f, 0.02f);
        EXPECT_NEAR(gainOf(f, c.freq, c.rate), 1.0, 0.01) << "the formant scaled to unit gain";
        EXPECT_LT(gainOf(f, c.freq * 0.5, c.rate), 0.7);
    }
}

TEST(sp_resonance, TheResonatorsWidthIsItsBandwidth) {
    // For a narrow band the -3 dB points lie about half the bandwidth either side.
    auto r = reson(44100, 2000, 100);
    // Testing both 2050 and 1950 Hz also catches a peak that has moved, which would raise one side
    // and lower the other.
    EXPECT_NEAR(filtertest::dB(gainOf(r, 2050, 44100)), -3.0, 0.3);
    EXPECT_NEAR(filtertest::dB(gainOf(r, 1950, 44100)), -3.0, 0.3);
}

TEST(sp_resonance, AFormantRisesOverItsAttackAndFallsOverItsDecay) {
    const double rate = 44100;
    auto f = formant(rate, 1000, 0.005f, 0.05f);
    double peakTime = 0.0, peak = 0.0, late = 0.0;
    // The click enters at n = 0 and the response is followed for 60 ms, which leaves 10 ms after
    // the 50 ms decay time for measuring what remains.
    for (int n = 0; n < static_cast<int>(rate * 0.06); ++n) {
        const double y = std::fabs((*f)(n == 0 ? 1.0f : 0.0f));
        if (y > peak) {
            peak = y;
            peakTime = n / rate;
        }
        if (n / rate > 0.05) late = std::max(late, y);
    }
    // r_dec^n - r_atk^n peaks at n = ln(ln r_atk / ln r_dec) / ln(r_dec / r_atk).
    const double la = -3.0 * std::log(10.0) / (0.005 * rate), ld = -3.0 * std::log(10.0) / (0.05 * rate);
    const double expected = std::log(la / ld) / (ld - la) / rate;
    EXPECT_NEAR(peakTime, expected, 0.0015);
    // The envelope peaks near 0.70 rather than 1, so a tail at 0.001 is about 0.0014 of the peak,
    // hence the factor of 0.002.
    EXPECT_LT(late, peak * 0.002) << "60 dB down after the decay time";
}

TEST(sp_resonance, EachStaysFiniteOverItsFieldsAtEveryRateWithAWidthOrQOfZero) {
    for (double rate : filtertest::kRates)
        for (float freq : {-5.0f, 0.0f, 12.0f, 100.0f, 20000.0f, 96000.0f}) {
            for (float width : {-1.0f, 0.0f, 1000.0f, 10000.0f}) {
                auto r = reson(rate, freq, width);
                EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*r)(x); }, 2000.0f)) << rate << " " << freq << " " << width;
            }
            // The limit for this module is higher because its peak gain is Q, up to 100 here.
            for (float q : {-1.0f, 0.0f, 50.0f, 100.0f}) {
                auto m = mode(rate, freq, q);
                EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*m)(x); }, 2e5f)) << rate << " " << freq << " " << q;
            }
            // The pairs with equal attack and decay make the two exponentials coincide, so their
            // difference vanishes and a scale to unit gain has nothing to divide by.
            for (float atk : {-1.0f, 0.0f, 0.007f, 0.1f})
                for (float dec : {-1.0f, 0.0f, 0.04f, 0.1f}) {
                    auto f = formant(rate, freq, atk, dec);
                    EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*f)(x); }, 1e5f))
                        << rate << " " << freq << " " << atk << " " << dec;
                }
        }
}

} // namespace
