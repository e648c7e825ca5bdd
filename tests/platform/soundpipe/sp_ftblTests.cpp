#include "platform/soundpipe/sp_ftbl.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SpFtbl, NewTableIsZeroedWritableAndRefusesZeroSize)
{
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    sp_ftbl* ft = nullptr;
    ASSERT_EQ(sp_ftbl_create(sp, &ft, 4096), SP_OK);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->size, 4096u);
    for (std::size_t i = 0; i < ft->size; ++i) ASSERT_EQ(ft->tbl[i], 0.0f) << i;
    ft->tbl[4095] = 0.5f;
    EXPECT_EQ(ft->storage.back(), 0.5f);
    EXPECT_EQ(sp_ftbl_destroy(&ft), SP_OK);
    EXPECT_EQ(ft, nullptr);
    EXPECT_EQ(sp_ftbl_destroy(&ft), SP_OK);

    sp_ftbl* empty = nullptr;
    EXPECT_EQ(sp_ftbl_create(sp, &empty, 0), SP_NOT_OK);
    EXPECT_EQ(empty, nullptr);
    sp_destroy(&sp);
}

// A buffer from the allocator a bound table frees with, filled with 0, 1, 2, ...
SPFLOAT* rampBuffer(std::size_t size)
{
    auto* buffer = static_cast<SPFLOAT*>(std::malloc(size * sizeof(SPFLOAT)));
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<SPFLOAT>(i);
    return buffer;
}

// Under the address sanitizer a bound buffer that is never freed shows as a leak and one
// freed twice as a double free, so these tests free nothing themselves.
TEST(SpFtbl, BoundTableReadsTheHandedOverBufferInPlaceAndFreesItWithItself)
{
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    SPFLOAT* buffer = rampBuffer(1000);
    sp_ftbl* ft = nullptr;
    ASSERT_EQ(sp_ftbl_bind(sp, &ft, buffer, 1000), SP_OK);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->size, 1000u);
    EXPECT_EQ(ft->tbl, buffer) << "the samples are not copied";
    EXPECT_TRUE(ft->storage.empty());
    EXPECT_EQ(ft->tbl[999], 999.0f);
    buffer[10] = -0.5f;
    EXPECT_EQ(ft->tbl[10], -0.5f);
    EXPECT_EQ(sp_ftbl_destroy(&ft), SP_OK);
    EXPECT_EQ(ft, nullptr);
    EXPECT_EQ(sp_ftbl_destroy(&ft), SP_OK);
    sp_destroy(&sp);
}

TEST(SpFtbl, RefusedBindStillTakesTheBufferAndLeavesTheTableAlone)
{
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    sp_ftbl* kept = nullptr;
    ASSERT_EQ(sp_ftbl_create(sp, &kept, 16), SP_OK);
    sp_ftbl* const before = kept;
    struct Case { const char* name; bool buffer; std::size_t size; bool destination; };
    const Case cases[] = {
        {"size 0", true, 0, true},
        {"no destination", true, 8, false},
        {"no buffer", false, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sp_ftbl_bind(sp, c.destination ? &kept : nullptr, c.buffer ? rampBuffer(8) : nullptr, c.size),
                  SP_NOT_OK);
        EXPECT_EQ(kept, before);
    }
    sp_ftbl_destroy(&kept);
    sp_destroy(&sp);
}

TEST(SpFtbl, ATableHandedANewBufferForEachLoadFreesEveryOneExactlyOnce)
{
    // The hand-over a table-playing kernel makes each time its node loads a file again:
    // the old table goes with its buffer, the new buffer becomes the table.
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    sp_ftbl* ft = nullptr;
    for (std::size_t load = 1; load <= 5; ++load) {
        sp_ftbl_destroy(&ft);
        ASSERT_EQ(sp_ftbl_bind(sp, &ft, rampBuffer(load * 100), load * 100), SP_OK);
        EXPECT_EQ(ft->tbl[load * 100 - 1], static_cast<SPFLOAT>(load * 100 - 1));
    }
    sp_ftbl_destroy(&ft);
    sp_destroy(&sp);
}

} // namespace
