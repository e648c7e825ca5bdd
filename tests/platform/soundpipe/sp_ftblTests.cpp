#include "platform/soundpipe/sp_ftbl.hpp"

#include <gtest/gtest.h>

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

} // namespace
