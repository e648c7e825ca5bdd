/*
 * Checks three parts that deal with a phase from 0 to 1: a function that bends it, a phasor that
 * generates it and a table reader that uses it as an index. They are tested separately, with no
 * signal passed from one to another. The phasor and the reader are initialised with a record
 * before their fields are set and computed.
 */
#include "platform/soundpipe/sp_pdhalf.hpp"
#include "platform/soundpipe/sp_phasor.hpp"
#include "platform/soundpipe/sp_tabread.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using platform::soundpipe::pdhalfStep;

TEST(SpPdhalf, ZeroLeavesThePhaseAndEveryAmountBendsItMonotonicallyWithinZeroToOne) {
    for (float amount : {0.0f, 0.3f, -0.3f, 0.99f, -0.99f, 1.0f, -1.0f, 5.0f, -5.0f}) {
        SCOPED_TRACE(amount);
        sp_pdhalf pd;
        pd.amount = amount;
        // Starts below the lowest permitted output so that the first comparison passes.
        float previous = -1.0f;
        for (int i = 0; i <= 1000; ++i) {
            const float x = i / 1000.0f;
            const float y = pdhalfStep(pd, x);
            if (amount == 0.0f) {
                ASSERT_NEAR(y, x, 1e-6f);
            }
            ASSERT_GE(y, previous);
            ASSERT_GE(y, 0.0f);
            ASSERT_LE(y, 1.0f);
            previous = y;
        }
        EXPECT_EQ(pdhalfStep(pd, 0.0f), 0.0f);
        EXPECT_NEAR(pdhalfStep(pd, 1.0f), 1.0f, 1e-6f);
        // Amounts beyond 1 in size act like the nearest end of the range, so 5 is expected to bend
        // as 1 does.
        const float clamped = std::fmax(-1.0f, std::fmin(1.0f, amount));
        // Amount 0.3 puts the breakpoint at 0.5 * (1 - 0.3) = 0.35, which maps to 0.5. At 1 or -1
        // it falls on an end of the phase, where the checks above already demand 0 or 1.
        if (std::fabs(clamped) < 1.0f) {
            EXPECT_NEAR(pdhalfStep(pd, 0.5f * (1.0f - clamped)), 0.5f, 1e-5f) << "the breakpoint maps to 0.5";
        }
    }
}

TEST(SpPhasor, RampsFromZeroToOneOncePerCycleAtEveryRate) {
    struct Case { int rate; float freq; float phase; };
    const Case cases[] = {{44100, 441.0f, 0.0f}, {48000, 480.0f, 0.5f}, {192000, -1920.0f, 0.0f}, {22050, 0.0f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        sp_data* sp = nullptr;
        sp_create(&sp);
        sp->sr = c.rate;
        sp_phasor phasor;
        sp_phasor_init(sp, &phasor, c.phase);
        phasor.freq = c.freq;
        for (int i = 0; i < 1000; ++i) {
            float x = 0.0f;
            sp_phasor_compute(sp, &phasor, nullptr, &x);
            double expected = c.phase + double(c.freq) * i / c.rate;
            // Subtracting the floor also wraps falling ramps: -0.01 becomes 0.99.
            expected -= std::floor(expected);
            ASSERT_GE(x, 0.0f);
            ASSERT_LT(x, 1.0f);
            // Compares the phases around the circle. If x is 0.9999999 and 0 is expected, adding
            // 1.5 gives 2.4999999, the remainder is 0.4999999 and the difference -1e-7 instead of
            // nearly 1.
            ASSERT_NEAR(std::fmod(x - expected + 1.5, 1.0) - 0.5, 0.0, 1e-6) << i;
        }
        sp_destroy(&sp);
    }
}

TEST(SpTabread, NormalisedIndexSpansTheTableAndWraps) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_ftbl* ft = nullptr;
    sp_ftbl_create(sp, &ft, 4);
    for (int i = 0; i < 4; ++i) ft->tbl[i] = float(10 * i);
    struct Case { int mode; float index; float expected; };
    // Mode 1 multiplies the index by the table size: 0.375 * 4 = 1.5 gives 15, and 0.875 * 4 = 3.5
    // lies between 30 and the wrapped first entry, again 15. Mode 0 takes the index in samples, so
    // 5 wraps to entry 1.
    const Case cases[] = {{1, 0.0f, 0.0f}, {1, 0.25f, 10.0f}, {1, 0.375f, 15.0f}, {1, 0.875f, 15.0f},
                          {1, 1.0f, 0.0f}, {1, 1.25f, 10.0f}, {1, -0.25f, 30.0f}, {0, 2.5f, 25.0f}, {0, 5.0f, 10.0f}};
    for (const Case& c : cases) {
        sp_tabread read;
        sp_tabread_init(sp, &read, ft, c.mode);
        read.index = c.index;
        float x = -1.0f;
        sp_tabread_compute(sp, &read, nullptr, &x);
        EXPECT_NEAR(x, c.expected, 1e-4f) << "mode " << c.mode << " index " << c.index;
    }
    sp_tabread none;
    sp_tabread_init(sp, &none, nullptr, 1);
    float x = -1.0f;
    sp_tabread_compute(sp, &none, nullptr, &x);
    EXPECT_EQ(x, 0.0f);
    none.index = std::numeric_limits<float>::max();
    sp_tabread_init(sp, &none, ft, 1);
    sp_tabread_compute(sp, &none, nullptr, &x);
    EXPECT_TRUE(std::isfinite(x));
    sp_ftbl_destroy(&ft);
    sp_destroy(&sp);
}

} // namespace
