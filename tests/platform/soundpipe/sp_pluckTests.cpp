/*
 * Checks a plucked string kept in a loop buffer: which arguments init refuses, how long the loop
 * is and how quickly the sound decays. String owns the record and the module, and init sizes the
 * loop from the lowest frequency. A later pluck may ask for any frequency and fires the string on
 * its first frame.
 */
#include "platform/soundpipe/sp_pluck.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct String {
    sp_data* sp = nullptr;
    sp_pluck* p = nullptr;
    String(int rate, float lowest) {
        sp_create(&sp);
        sp->sr = rate;
        sp_pluck_create(&p);
        EXPECT_EQ(sp_pluck_init(sp, p, lowest), SP_OK);
    }
    ~String() {
        sp_pluck_destroy(&p);
        sp_destroy(&sp);
    }
    std::vector<float> pluck(float frequency, std::size_t frames) {
        p->freq = frequency;
        std::vector<float> out(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const SPFLOAT fire = i == 0 ? 1.0f : 0.0f;
            sp_pluck_compute(sp, p, &fire, &out[i]);
        }
        return out;
    }
};

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double s = 0.0;
    // The range excludes `to`, which must be greater than `from` or the division fails.
    for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

TEST(sp_pluck, RefusesAMissingRecordOrModuleAndALowestFrequencyOfZeroOrLess) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_pluck* p = nullptr;
    sp_pluck_create(&p);
    EXPECT_EQ(sp_pluck_init(nullptr, p, 110.0f), SP_NOT_OK);
    EXPECT_EQ(sp_pluck_init(sp, nullptr, 110.0f), SP_NOT_OK);
    EXPECT_EQ(sp_pluck_init(sp, p, 0.0f), SP_NOT_OK);
    // NaN compares false with everything, so a plain test for `<= 0` would let it through.
    EXPECT_EQ(sp_pluck_init(sp, p, std::nanf("")), SP_NOT_OK);
    sp_pluck_destroy(&p);
    EXPECT_EQ(p, nullptr);
    sp_destroy(&sp);
}

TEST(sp_pluck, TheLoopHoldsTheLowestFrequencysPeriodAtEveryRate) {
    for (int rate : {22050, 44100, 192000}) {
        String s(rate, 110.0f);
        // At 44100 Hz the period is 400.9 samples, rounded up to 401, plus 4 gives 405.
        EXPECT_EQ(s.p->loop.size(), static_cast<std::size_t>(std::ceil(rate / 110.0)) + 4) << rate;
        // Far below the lowest, and at 0, the string still fits its loop and sounds.
        for (float f : {1.0f, 0.0f, -5.0f}) {
            const auto out = s.pluck(f, 4096);
            for (float x : out) ASSERT_TRUE(std::isfinite(x));
            EXPECT_GT(rms(out, 0, 4096), 1e-3) << rate << " " << f;
        }
    }
}

TEST(sp_pluck, TheStringFallsSixtyDecibelsWithinThreeSecondsAtAnyPitch) {
    // In three seconds 110 Hz goes round the loop 330 times and 880 Hz 2640 times, so the low
    // string must lose about 0.18 dB a trip to fall by 60 dB.
    for (float frequency : {110.0f, 880.0f}) {
        SCOPED_TRACE(frequency);
        String s(44100, 110.0f);
        const auto out = s.pluck(frequency, 44100 * 3 + 4410);
        const double start = rms(out, 0, 4410), end = rms(out, 44100 * 3, 44100 * 3 + 4410);
        // The 1e-30 keeps the logarithm finite when the string has died away to exact zeros.
        EXPECT_LT(20.0 * std::log10(end / start + 1e-30), -60.0);
    }
}

} // namespace
