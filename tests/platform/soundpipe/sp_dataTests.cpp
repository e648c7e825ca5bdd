/*
 * Exercises the record that module calls share: its defaults, the channel counts it accepts,
 * destruction that sets the caller's pointer back to null, and a random source whose state belongs
 * to one record.
 */
#include "platform/soundpipe/sp_data.hpp"

#include <gtest/gtest.h>

namespace {

TEST(sp_data, CreateAndDestroyFollowTheModuleLayersShape) {
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->sr, 44100);
    EXPECT_EQ(sp->nchan, 1);
    EXPECT_EQ(sp_destroy(&sp), SP_OK);
    EXPECT_EQ(sp, nullptr);
    EXPECT_EQ(sp_destroy(&sp), SP_OK) << "a null record is ignored";
    struct Case { int channels; int result; };
    // 16 and 17 lie either side of the upper limit. A refused count must leave the pointer null,
    // which sp_destroy below then accepts.
    for (Case c : {Case{0, SP_NOT_OK}, Case{2, SP_OK}, Case{16, SP_OK}, Case{17, SP_NOT_OK}}) {
        sp_data* record = nullptr;
        EXPECT_EQ(sp_createn(&record, c.channels), c.result) << c.channels;
        EXPECT_EQ(record != nullptr, c.result == SP_OK) << c.channels;
        if (record) {
            EXPECT_EQ(record->nchan, c.channels);
        }
        sp_destroy(&record);
    }
    EXPECT_EQ(sp_create(nullptr), SP_NOT_OK);
}

TEST(sp_data, TheRandomSourceRepeatsForTheSameSeed) {
    sp_data* a = nullptr;
    sp_data* b = nullptr;
    sp_create(&a);
    sp_create(&b);
    sp_srand(a, 42);
    sp_srand(b, 42);
    for (int i = 0; i < 100; ++i) {
        // Drawing from both records in turn would break the match if they shared one state.
        const auto x = sp_rand(a);
        ASSERT_EQ(x, sp_rand(b));
        ASSERT_LT(x, 2147483648u);
    }
    sp_destroy(&a);
    sp_destroy(&b);
}

} // namespace
