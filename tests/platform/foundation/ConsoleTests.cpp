/*
 * Checks that print joins items with blanks, shows an empty optional as nil, ends the line even
 * without items, and logs nothing.
 */
#include "platform/foundation/Console.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <optional>

TEST(Console, PrintsItemsJoinedByBlanksOnOneLineAndBypassesTheLog) {
    platform::CapturedLog log;
    testing::internal::CaptureStdout();
    platform::print("gain", 0.5, std::optional<int>{}, 3);
    platform::print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "gain 0.5 nil 3\n\n");
    EXPECT_TRUE(log.entries().empty());
}
