#include "platform/soundpipe/sp_tabread.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(sp_tabread, ReadsRawFramesWithoutWrappingKeepingTheIndexInsideTheTable) {
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    sp_ftbl* ft = nullptr;
    ASSERT_EQ(sp_ftbl_create(sp, &ft, 4), SP_OK);
    const float values[] = {0.0f, 1.0f, 3.0f, 7.0f};
    std::copy(std::begin(values), std::end(values), ft->tbl);
    sp_tabread read;
    ASSERT_EQ(sp_tabread_init(sp, &read, ft, 0), SP_OK);
    EXPECT_EQ(read.wrap, 1) << "init reads with wrapping";
    read.wrap = 0;
    struct Case {
        float index;
        float expected;
    } cases[] = {
        {0.0f, 0.0f}, {0.5f, 0.5f}, {1.25f, 1.5f}, {2.5f, 5.0f}, {3.0f, 7.0f},
        {3.5f, 7.0f},  // the last frame interpolates towards itself
        {10.0f, 7.0f}, // past the end: the last frame
        {-2.0f, 0.0f}, // before the start: the first frame
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases) {
        read.index = c.index;
        SPFLOAT out = -1;
        sp_tabread_compute(sp, &read, nullptr, &out);
        EXPECT_FLOAT_EQ(out, c.expected) << "index " << c.index;
    }
    // With wrapping the last frame interpolates towards the first.
    read.wrap = 1;
    read.index = 3.5f;
    SPFLOAT out = 0;
    sp_tabread_compute(sp, &read, nullptr, &out);
    EXPECT_FLOAT_EQ(out, 3.5f);
    sp_ftbl_destroy(&ft);
    sp_destroy(&sp);
}

} // namespace
