/*
 * Checks a recorder that collects float samples up to a fixed size and compares the MD5 of their
 * bytes with a hex string. The calls follow one order: create with a size, add samples, compare,
 * destroy. Comparing also leaves the digest in md5, so the tests read that field only afterwards.
 * Create returns 1 on success, while compare returns 1 for a match and 0 for a mismatch.
 */
#include "platform/soundpipe/sp_test.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DigestCase {
    const char* name;
    std::uint32_t size;
    std::vector<float> added;
    const char* expected; // MD5 of the little-endian float bytes, computed independently
};

TEST(SpTest, DigestIsTheMD5OfTheSampleAreaAsLowerCaseHex)
{
    std::vector<float> ramp;
    // The digest covers exact bytes, so a change in how the ramp is rounded to float can change
    // the expected string.
    for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<float>(i / 1000.0));
    const DigestCase cases[] = {
        {"no samples digest the empty message", 0, {}, "d41d8cd98f00b204e9800998ecf8427e"},
        {"four samples", 4, {0.5f, -1.0f, 0.25f, 1.0f}, "17b7b08bb4f06d7da598febe68b7c810"},
        {"missing samples hash as zeros", 4, {0.5f, -1.0f}, "bba75bcec59c223fe8f273e1cbb6586a"},
        {"samples beyond the size are not collected", 4, {0.5f, -1.0f, 0.25f, 1.0f, 9.0f, 9.0f},
         "17b7b08bb4f06d7da598febe68b7c810"},
        {"a thousand samples", 1000, ramp, "c3f430c56b52a1bea33ba8d310423b67"},
    };
    for (const auto& c : cases) {
        sp_test* t = nullptr;
        ASSERT_EQ(sp_test_create(&t, c.size), 1) << c.name;
        for (float x : c.added) sp_test_add_sample(t, x);
        // The position stops at the size: six samples added to a size of four leave 4, two leave
        // 2.
        EXPECT_EQ(t->pos, std::min<std::uint32_t>(c.size, static_cast<std::uint32_t>(c.added.size()))) << c.name;
        EXPECT_EQ(sp_test_compare(t, c.expected), 1) << c.name;
        EXPECT_EQ(std::string(t->md5), c.expected) << c.name;
        sp_test_destroy(&t);
        EXPECT_EQ(t, nullptr);
    }
}

TEST(SpTest, ComparingTwiceGivesTheSameDigestAndReportsAMismatch)
{
    sp_test* t = nullptr;
    ASSERT_EQ(sp_test_create(&t, 4), 1);
    for (float x : {0.5f, -1.0f, 0.25f, 1.0f}) sp_test_add_sample(t, x);
    EXPECT_EQ(sp_test_compare(t, ""), 0);
    // A mismatch still fills md5. It is copied here because the next compare may write the field
    // again.
    const std::string first = t->md5;
    EXPECT_EQ(sp_test_compare(t, nullptr), 0);
    // Comparing must not alter the collected samples, or the second digest would differ.
    EXPECT_EQ(first, t->md5);
    EXPECT_EQ(first, "17b7b08bb4f06d7da598febe68b7c810");
    sp_test_destroy(&t);
    EXPECT_EQ(sp_test_destroy(&t), 1); // null module is ignored
}

} // namespace
