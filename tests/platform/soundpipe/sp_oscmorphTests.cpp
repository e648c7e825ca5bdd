/*
 * Checks an oscillator that cross-fades between neighbouring tables according to a position.
 * Tables owns the record, four tables and the oscillator, while each test calls sp_oscmorph_init
 * itself to choose the table count and phase, then sets the fields and renders. Constant tables
 * make the output show the mix directly, and identical sine tables take the mix out of the result
 * so that pitch and phase can be checked.
 */
#include "platform/soundpipe/sp_oscmorph.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Four tables on one record: constant tables holding 1, 2, 3 and 4, or one sine cycle each.
struct Tables {
    explicit Tables(bool sine, std::size_t size = 4096, int rate = 44100) {
        sp_create(&sp);
        sp->sr = rate;
        for (int w = 0; w < 4; ++w) {
            sp_ftbl_create(sp, &ft[w], size);
            for (std::size_t i = 0; i < size; ++i)
                ft[w]->tbl[i] = sine ? static_cast<float>(std::sin(2.0 * std::numbers::pi * i / size))
                                     : static_cast<float>(w + 1);
        }
        sp_oscmorph_create(&osc);
    }
    ~Tables() {
        sp_oscmorph_destroy(&osc);
        for (auto*& t : ft) sp_ftbl_destroy(&t);
        sp_destroy(&sp);
    }
    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames);
        for (float& x : out) sp_oscmorph_compute(sp, osc, nullptr, &x);
        return out;
    }
    sp_data* sp = nullptr;
    // The array starts as null pointers and is filled by the constructor. It is also what the
    // tests hand to init as the table list.
    sp_ftbl* ft[4] = {};
    sp_oscmorph* osc = nullptr;
};

TEST(SpOscmorph, PositionPicksAndCrossFadesTheTables) {
    struct Case { float position; float expected; };
    // A position from 0 to 1 spans the three gaps between four tables: 0.25 * 3 = 0.75 lies three
    // quarters of the way from 1 to 2, giving 1.75. Above 1 the whole part is dropped, so 3.25
    // reads like 0.25 and 2 like 0, yet exactly 1 stays on the last table. Negative positions stay
    // on the first.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 4.0f}, {0.5f, 2.5f}, {1.0f / 3.0f, 2.0f}, {0.25f, 1.75f},
                          {1.5f, 2.5f}, {2.0f, 1.0f}, {3.25f, 1.75f}, {-0.5f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Tables t(false);
        ASSERT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 4, 0.0f), SP_OK);
        t.osc->amp = 0.5f;
        t.osc->wtpos = c.position;
        // The frequency is left alone because a constant table reads the same at any phase.
        for (float x : t.render(64)) ASSERT_NEAR(x, 0.5f * c.expected, 1e-6f);
    }
}

TEST(SpOscmorph, ReadsItsTablesAtTheFrequencyAndPhaseGiven) {
    for (int rate : {22050, 44100, 96000}) {
        SCOPED_TRACE(rate);
        Tables t(true, 4096, rate);
        ASSERT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 4, 0.25f), SP_OK);
        t.osc->amp = 1.0f;
        t.osc->freq = 1000.0f;
        // Position 0.6 falls between two tables (0.6 * 3 = 1.8), but both hold the same sine, so
        // the weights 0.2 and 0.8 add up to that sine. The phase of 0.25 turns it into the cosine
        // expected below.
        t.osc->wtpos = 0.6f;
        const auto out = t.render(2048);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], std::cos(2.0 * std::numbers::pi * 1000.0 * i / rate), 2e-5) << i;
    }
}

TEST(SpOscmorph, RefusesMissingTablesAndThenRendersSilence) {
    Tables t(false);
    sp_ftbl* none[4] = {t.ft[0], nullptr, t.ft[2], t.ft[3]};
    EXPECT_EQ(sp_oscmorph_init(t.sp, t.osc, none, 4, 0.0f), SP_NOT_OK);
    // The list holds four pointers, so a count of 5 must be refused before a fifth is read.
    EXPECT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 5, 0.0f), SP_NOT_OK);
    EXPECT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 0, 0.0f), SP_NOT_OK);
    for (float x : t.render(16)) EXPECT_EQ(x, 0.0f);
    ASSERT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 1, 0.0f), SP_OK);
    t.osc->amp = 1.0f;
    t.osc->wtpos = 0.7f;
    for (float x : t.render(16)) EXPECT_EQ(x, 1.0f) << "one table is read at every position";
}

TEST(SpOscmorph, AnyFiniteFieldGivesFiniteBoundedOutputAtEveryRate) {
    const float big = std::numeric_limits<float>::max();
    // Pairs of frequency and position. The largest float times 3 exceeds the float range, so a
    // position scaled in single precision before wrapping would become infinite. 0.999999 lands
    // just below the last table.
    const float fields[][2] = {{-440.0f, 0.5f}, {1e7f, 0.5f}, {big, 0.5f}, {-big, 0.5f}, {440.0f, big},
                               {440.0f, -big}, {0.0f, 0.999999f}};
    for (int rate : {22050, 44100, 48000, 96000, 192000}) {
        for (const auto& f : fields) {
            Tables t(true, 1000, rate);
            ASSERT_EQ(sp_oscmorph_init(t.sp, t.osc, t.ft, 4, 0.0f), SP_OK);
            t.osc->amp = 1.0f;
            t.osc->freq = f[0];
            t.osc->wtpos = f[1];
            for (float x : t.render(1024)) {
                ASSERT_TRUE(std::isfinite(x)) << f[0] << " " << f[1];
                ASSERT_LE(std::fabs(x), 1.0f);
            }
        }
    }
}

} // namespace
