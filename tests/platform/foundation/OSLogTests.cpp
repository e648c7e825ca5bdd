/*
 * Checks that log messages reach the installed sink with their details, or standard output when
 * there is none. A CapturedLog takes the messages for as long as it lives and gives the place back
 * to the one before it, so its scope decides where a message lands. The line format is tested
 * separately from the writing.
 */
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(OSLog, CapturedEntriesCarrySubsystemCategoryLevelAndFormattedMessage) {
    platform::CapturedLog captured;
    OSLog log("org.example.app", "settings");
    // Arguments fill the format in printf style, giving "text (file:12)".
    os_log_with_type(log, OSLogType::error, "%s (%s:%d)", "text", "file", 12);
    os_log_message(log, OSLogType::info, "ready");
    auto entries = captured.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subsystem, "org.example.app");
    EXPECT_EQ(entries[0].category, "settings");
    EXPECT_EQ(entries[0].type, OSLogType::error);
    EXPECT_EQ(entries[0].message, "text (file:12)");
    EXPECT_EQ(entries[1].type, OSLogType::info);
    EXPECT_EQ(entries[1].message, "ready");
}

// Only error and fault add a word to the line; the subsystem "s" does not appear in it.
TEST(OSLog, StandardOutputLinesNameTheCategoryAndMarkFailures) {
    struct Case { OSLogType type; const char* line; };
    const Case cases[] = {
        {OSLogType::info, "[midi] hello"},
        {OSLogType::defaultType, "[midi] hello"},
        {OSLogType::debug, "[midi] hello"},
        {OSLogType::error, "[midi] error: hello"},
        {OSLogType::fault, "[midi] fault: hello"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::formatLogLine({"s", "midi", c.type, "hello"}), c.line) << osLogTypeName(c.type);
    }
}

// No CapturedLog may be alive here, or the message would go to it and the captured output would be
// empty.
TEST(OSLog, WritesToStandardOutputWhenNoSinkIsInstalled) {
    testing::internal::CaptureStdout();
    os_log_message(OSLog("s", "general"), OSLogType::error, "to the console");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[general] error: to the console\n");
}

TEST(OSLog, NestedCapturesRestoreTheOuterSinkAndEntriesFromManyThreadsStayWhole) {
    platform::CapturedLog outer;
    {
        platform::CapturedLog inner;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i) os_log_with_type(OSLog("s", "general"), OSLogType::info, "t%d-%d", t, i);
            });
        }
        // The threads must end before the entries are counted and before the inner capture goes
        // out of scope.
        for (auto& thread : threads) thread.join();
        // Four threads write 50 messages each, and none may be lost.
        EXPECT_EQ(inner.entries().size(), 200u);
        for (const auto& m : inner.messages()) EXPECT_EQ(m[0], 't');
    }
    // The inner capture took the messages alone, without passing copies outward.
    EXPECT_TRUE(outer.entries().empty());
    os_log_message(OSLog("s", "general"), OSLogType::info, "after");
    EXPECT_EQ(outer.messages(), std::vector<std::string>{"after"});
}
