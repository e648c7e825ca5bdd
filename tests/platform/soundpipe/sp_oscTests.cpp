/*
 * Checks the table oscillator against the sine it should produce, then with no table and with
 * extreme frequencies. SineOsc owns the record, the table and the oscillator but leaves
 * sp_osc_init to the test, which picks the table and the phase. Frequency and amplitude are set
 * after that init and before render.
 */
#include "platform/soundpipe/sp_osc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// One cycle of a sine in a table of `size` samples, on a record at `rate`.
struct SineOsc {
    SineOsc(int rate, std::size_t size) {
        sp_create(&sp);
        sp->sr = rate;
        sp_ftbl_create(sp, &ft, size);
        // The table stops one sample short of the full cycle, because index `size` would repeat
        // index 0 and the read wraps there.
        for (std::size_t i = 0; i < size; ++i) ft->tbl[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / size));
        sp_osc_create(&osc);
    }
    ~SineOsc() {
        sp_osc_destroy(&osc);
        sp_ftbl_destroy(&ft);
        sp_destroy(&sp);
    }
    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames);
        for (float& x : out) sp_osc_compute(sp, osc, nullptr, &x);
        return out;
    }
    sp_data* sp = nullptr;
    sp_ftbl* ft = nullptr;
    sp_osc* osc = nullptr;
};

TEST(SpOsc, ReadsTheTableAtTheFrequencyPhaseAndAmplitudeGiven) {
    struct Case { int rate; std::size_t size; float freq, amp, phase; double tolerance; };
    // Neighbouring samples of a 4096-sample sine differ by up to 2 pi / 4096 = 0.0015, so a
    // tolerance of 1e-5 can be met only by interpolating between them.
    const Case cases[] = {{44100, 4096, 440.0f, 1.0f, 0.0f, 1e-5}, {48000, 4096, 1000.0f, 0.5f, 0.25f, 1e-5},
                          {22050, 1024, 3000.0f, 2.0f, 0.5f, 1e-4}, {192000, 4096, -440.0f, 1.0f, 0.0f, 1e-5},
                          {96000, 1000, 12345.0f, 1.0f, 0.1f, 1e-4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz rate, " + std::to_string(c.freq) + " Hz");
        SineOsc s(c.rate, c.size);
        ASSERT_EQ(sp_osc_init(s.sp, s.osc, s.ft, c.phase), SP_OK);
        s.osc->freq = c.freq;
        s.osc->amp = c.amp;
        const auto out = s.render(4000);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Phase counts in cycles, so 0.25 starts the sine at its peak. A negative frequency
            // runs the table backwards.
            const double expected = c.amp * std::sin(2.0 * std::numbers::pi * (c.phase + double(c.freq) * i / c.rate));
            ASSERT_NEAR(out[i], expected, c.tolerance * c.amp) << i;
        }
    }
}

TEST(SpOsc, WithoutATableItRendersSilence) {
    SineOsc s(44100, 16);
    ASSERT_EQ(sp_osc_init(s.sp, s.osc, nullptr, 0.0f), SP_OK);
    // With amplitude 1 the zeros must come from the missing table.
    s.osc->amp = 1.0f;
    for (float x : s.render(64)) EXPECT_EQ(x, 0.0f);
}

TEST(SpOsc, AnyFiniteFieldGivesFiniteBoundedOutputAtEveryRate) {
    const float big = std::numeric_limits<float>::max();
    for (int rate : {22050, 44100, 48000, 96000, 192000}) {
        // At 44100 Hz a frequency of 1e7 advances about 227 cycles per sample, so taking off a
        // single cycle would not bring the phase back into the table.
        for (float freq : {-440.0f, 1e7f, big, -big, 0.0f, rate / 2.0f}) {
            SineOsc s(rate, 4096);
            ASSERT_EQ(sp_osc_init(s.sp, s.osc, s.ft, 0.75f), SP_OK);
            s.osc->amp = 1.0f;
            s.osc->freq = freq;
            for (float x : s.render(1024)) {
                ASSERT_TRUE(std::isfinite(x)) << freq;
                ASSERT_LE(std::fabs(x), 1.0f);
            }
        }
    }
}

} // namespace
