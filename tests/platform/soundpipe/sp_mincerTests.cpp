/*
 * Plays a sine table through a time-stretching player whose position and pitch are set separately,
 * and checks that the position's speed leaves the frequency alone. A helper fills the table,
 * another moves the position for each sample and measures frequency and peak, and a last test
 * covers refused settings, silence and allocation-free computing.
 */
#include "platform/soundpipe/sp_mincer.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kRate = 44100;

// A table of `seconds` of a sine at `hz` with peak `amplitude`.
sp_ftbl* sineTable(sp_data* sp, double hz, double seconds, float amplitude = 0.5f) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    // The buffer comes from malloc because the bound table takes it over and frees it, so nothing
    // here frees it.
    auto* buffer = static_cast<float*>(std::malloc(n * sizeof(float)));
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate));
    sp_ftbl* ft = nullptr;
    EXPECT_EQ(sp_ftbl_bind(sp, &ft, buffer, n), SP_OK);
    return ft;
}

struct Played {
    double hz;
    double peak;
};

// Plays `frames` samples with the position starting at `start` s moving at `speed`, and
// measures the frequency (rising zero crossings) and peak of the second half.
Played play(sp_mincer* m, double start, double speed, float pitch, std::size_t frames) {
    sp_data sp;
    m->pitch = pitch;
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The position is in seconds and is rewritten for each sample; a speed of 0 holds it still
        // while sound goes on.
        m->time = static_cast<float>(start + speed * static_cast<double>(i) / kRate);
        sp_mincer_compute(&sp, m, nullptr, &out[i]);
    }
    // The first half is left out so that the start of the output does not affect the measurement.
    const std::size_t from = frames / 2;
    std::size_t first = 0, last = 0, crossings = 0;
    double peak = 0;
    for (std::size_t i = from + 1; i < frames; ++i) {
        peak = std::max(peak, static_cast<double>(std::abs(out[i])));
        // Taking zero on the left side only counts a sample that is exactly 0 once.
        if (out[i - 1] <= 0 && out[i] > 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods: 201 of them spread over 20045 samples give 200 * 44100 /
    // 20045, about 440 Hz. Fewer than two enclose no period and give 0.
    const double hz = crossings > 1 ? (crossings - 1) * kRate / static_cast<double>(last - first) : 0.0;
    return {hz, peak};
}

TEST(SpMincer, followsTheTablesFrequencyAtAnyPositionSpeedAndTransposesByThePitch) {
    struct Case {
        const char* name;
        double speed;
        float pitch;
        double hz;
    };
    const Case cases[] = {
        {"real time", 1.0, 1.0f, 440},   {"frozen", 0.0, 1.0f, 440},     {"half speed", 0.5, 1.0f, 440},
        {"backwards", -1.0, 1.0f, 440},  {"frozen an octave up", 0.0, 2.0f, 880},
        {"half speed, a fifth up", 0.5, 1.5f, 660}, {"double speed, an octave down", 2.0, 0.5f, 220},
    };
    sp_data sp;
    sp.sr = static_cast<int>(kRate);
    sp_ftbl* ft = sineTable(&sp, 440, 4.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp_mincer* m = nullptr;
        ASSERT_EQ(sp_mincer_create(&m), SP_OK);
        ASSERT_EQ(sp_mincer_init(&sp, m, ft, 2048), SP_OK);
        // Starting at 2 s keeps a one-second run inside the 4 s table at each speed: backwards
        // ends near 1 s and double speed just short of 4 s.
        const auto played = play(m, 2.0, c.speed, c.pitch, 44100);
        EXPECT_NEAR(played.hz, c.hz, c.hz * 0.01);
        EXPECT_NEAR(played.peak, 0.5, 0.1) << "the level of the table";
        sp_mincer_destroy(&m);
    }
    sp_ftbl_destroy(&ft);
}

TEST(SpMincer, refusesBadWindowsAndTablesWithSilenceAndComputesWithoutAllocating) {
    sp_data sp;
    sp_ftbl* ft = sineTable(&sp, 440, 0.5);
    sp_mincer* m = nullptr;
    ASSERT_EQ(sp_mincer_create(&m), SP_OK);
    // 8 and 131072 are powers of two refused for their size, 1000 is refused although it lies
    // between them.
    for (int bad : {0, 8, 1000, 131072}) EXPECT_EQ(sp_mincer_init(&sp, m, ft, bad), SP_NOT_OK) << bad;
    EXPECT_EQ(sp_mincer_init(&sp, m, nullptr, 2048), SP_NOT_OK);
    // A start value of 1 shows that compute writes the silence itself when no init has succeeded.
    float out = 1;
    sp_mincer_compute(&sp, m, nullptr, &out);
    EXPECT_EQ(out, 0.0f);
    ASSERT_EQ(sp_mincer_init(&sp, m, ft, 2048), SP_OK);
    m->time = 0.25f;
    {
        testkit::RenderAllocationWatch watch;
        platform::RenderThreadScope render;
        // 5000 samples run past two whole 2048-sample windows, so work done only once in a while
        // is watched too.
        for (int i = 0; i < 5000; ++i) sp_mincer_compute(&sp, m, nullptr, &out);
        EXPECT_EQ(watch.allocations() + watch.releases(), 0u);
    }
    m->pitch = 0.0f;
    // Only the last sample is checked, which gives sound from the earlier setting time to run out.
    for (int i = 0; i < 5000; ++i) sp_mincer_compute(&sp, m, nullptr, &out);
    EXPECT_EQ(out, 0.0f) << "pitch 0 is silence";
    // Pitch goes back to 1 so that the silence below can come only from the position.
    m->pitch = 1.0f;
    m->time = 100.0f;
    for (int i = 0; i < 5000; ++i) sp_mincer_compute(&sp, m, nullptr, &out);
    EXPECT_EQ(out, 0.0f) << "past the table is silence";
    sp_mincer_destroy(&m);
    sp_ftbl_destroy(&ft);
}

}  // namespace
