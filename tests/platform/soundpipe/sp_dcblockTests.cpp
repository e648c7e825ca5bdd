/*
 * Drives one DC blocker through tones and then a constant, checking unity gain at 1 kHz, about -3
 * dB at 10 Hz and an offset that decays away.
 */
#include "platform/soundpipe/sp_dcblock.hpp"
#include "platform/soundpipe/FilterResponse.hpp"

#include <gtest/gtest.h>

namespace {

TEST(sp_dcblock, PassesTheAudioBandAndRemovesTheOffset) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_dcblock* m = nullptr;
    sp_dcblock_create(&m);
    sp_dcblock_init(sp, m);
    auto step = [&](float x) {
        float y = 0.0f;
        sp_dcblock_compute(sp, m, &x, &y);
        return y;
    };
    EXPECT_NEAR(filtertest::gainAt(step, 1000.0, 44100.0), 1.0, 0.01);
    EXPECT_NEAR(filtertest::dB(filtertest::gainAt(step, 10.0, 44100.0, 60000)), -3.0, 0.5);
    float y = 0.0f;
    // Only the last output is kept, after about 4.5 s (200000 / 44100) of constant input.
    for (int n = 0; n < 200000; ++n) y = step(0.3f);
    EXPECT_LT(std::fabs(y), 1e-6f);
    sp_dcblock_destroy(&m);
    EXPECT_EQ(m, nullptr);
    sp_destroy(&sp);
}

} // namespace
