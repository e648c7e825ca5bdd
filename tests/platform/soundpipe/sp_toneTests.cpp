// The tone module and its complement against their documented one-pole magnitudes.
#include "platform/soundpipe/sp_atone.hpp"
#include "platform/soundpipe/sp_tone.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using Tone = filtertest::Module<sp_tone>;
using Complement = filtertest::Module<sp_atone>;

std::unique_ptr<Tone> tone(double rate, float hp) {
    auto m = std::make_unique<Tone>(rate, sp_tone_create, sp_tone_init, sp_tone_compute, sp_tone_destroy);
    (*m)->hp = hp;
    return m;
}
std::unique_ptr<Complement> complement(double rate, float hp) {
    auto m = std::make_unique<Complement>(rate, sp_atone_create, sp_atone_init, sp_atone_compute, sp_atone_destroy);
    (*m)->hp = hp;
    return m;
}

// Tone: c1^2 / (1 - 2 c2 cos w + c2^2), b = 2 - cos(w_hp), c2 = b - sqrt(b^2 - 1), c1 = 1 - c2.
double toneGain(double rate, double hp, double f) {
    // For 1000 Hz at 44100 Hz the cosine is 0.990, so b is 1.010, c2 0.867 and c1 0.133. At f = hp
    // the squared gain then comes to 0.5.
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * hp / rate);
    // b is at least 1, so the root is real. The two solutions b - sqrt(...) and b + sqrt(...)
    // multiply to 1; the smaller one keeps the pole inside the unit circle, and c1 = 1 - c2 makes
    // the gain 1 at 0 Hz.
    const double c2 = b - std::sqrt(b * b - 1.0), c1 = 1.0 - c2;
    // The formula above is for power; taking c1 out of the root gives the amplitude that gainAt is
    // compared with.
    return c1 / std::sqrt(1.0 - 2.0 * c2 * std::cos(2.0 * std::numbers::pi * f / rate) + c2 * c2);
}
// Complement: t^2 / (t^2 + W^2), t = tan(pi f / rate), W = tan(pi hp / rate).
double complementGain(double rate, double hp, double f) {
    const double t = std::tan(std::numbers::pi * f / rate), W = std::tan(std::numbers::pi * hp / rate);
    // At f = hp both tangents are equal and the result is 1 / sqrt(2). A 100 Hz tone against 1000
    // Hz at 44100 Hz gives about 0.099, or -20 dB.
    return t / std::sqrt(t * t + W * W);
}

TEST(sp_tone, BothModulesPassHalfThePowerAtTheirHalfPowerPointAndFollowTheirMagnitude) {
    struct Case { double rate; float hp; double f; };
    const Case cases[] = {{44100, 1000, 1000}, {44100, 1000, 100},    {44100, 1000, 8000}, {22050, 5000, 5000},
                          {22050, 5000, 9000}, {96000, 20000, 20000}, {192000, 12, 12},    {192000, 12, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, half-power point " << c.hp << ", tone " << c.f);
        auto low = tone(c.rate, c.hp);
        auto high = complement(c.rate, c.hp);
        const double lowGain = filtertest::gainAt([&](float x) { return (*low)(x); }, c.f, c.rate, 60000);
        const double highGain = filtertest::gainAt([&](float x) { return (*high)(x); }, c.f, c.rate, 60000);
        // In decibels the 0.05 tolerance allows the same ratio, about 0.6 %, for strong and weak
        // tones alike.
        EXPECT_NEAR(filtertest::dB(lowGain), filtertest::dB(toneGain(c.rate, c.hp, c.f)), 0.05);
        EXPECT_NEAR(filtertest::dB(highGain), filtertest::dB(complementGain(c.rate, c.hp, c.f)), 0.05);
        // The float hp and the double f compare equal exactly, because the table holds whole
        // numbers that a float represents without rounding.
        if (c.f == c.hp) {
            // This does not lean on toneGain or complementGain, so a mistake shared by a helper
            // and its module would still show at this point.
            EXPECT_NEAR(lowGain * lowGain, 0.5, 0.005);
            EXPECT_NEAR(highGain * highGain, 0.5, 0.005);
        }
    }
}

TEST(sp_tone, ThePassBandsAreUnityAndBothStayFiniteOverTheirFields) {
    auto low = tone(44100, 500);
    float y = 0.0f;
    // Only the last output is kept. With hp at 500 Hz the pole is near 0.93, so the step response
    // has long settled after 20000 frames.
    for (int n = 0; n < 20000; ++n) y = (*low)(0.25f);
    EXPECT_NEAR(y, 0.25f, 1e-5f) << "a constant passes the low-pass";
    auto high = complement(44100, 500);
    for (int n = 0; n < 20000; ++n) y = (*high)(0.25f);
    EXPECT_NEAR(y, 0.0f, 1e-6f) << "a constant is removed by the high-pass";
    for (double rate : filtertest::kRates)
        for (float hp : {-5.0f, 0.0f, 12.0f, 20000.0f, 96000.0f}) {
            auto l = tone(rate, hp);
            auto h = complement(rate, hp);
            EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*l)(x); }, 1001.0f)) << rate << " " << hp;
            EXPECT_TRUE(filtertest::staysFinite([&](float x) { return (*h)(x); }, 2001.0f)) << rate << " " << hp;
        }
}

} // namespace
