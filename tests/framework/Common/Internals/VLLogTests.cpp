/*
 * Checks the layout of a log line, the moments when logging must stay silent and the identity of
 * the categories. The VLLogTest cases write through VLLogWrite or the macros and then read back
 * what reached the fixture's log. CountingItem adds the part the log can't show: whether an item
 * was turned into text at all, which tells a call that was skipped from one whose finished text
 * was dropped.
 */
#include "framework/Common/Internals/VLLog.hpp"

#include "SettingsFixture.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <optional>
#include <string>

namespace {

// Counts how often it is turned into text.
struct CountingItem {
    // Points at the test's own counter, so the const description() can raise it and copies of an
    // item still share one count.
    int* conversions;
    std::string description() const {
        ++*conversions;
        return "counted";
    }
};

class VLLogTest : public SettingsFixture {};

} // namespace

TEST_F(VLLogTest, WritesMessageAndCallSiteInTheFixedFormat) {
    // The path loses its directories, and the three items are joined by spaces, with nullopt
    // written as nil. The call site then stands again in brackets.
    VLLogWrite("/src/core/Engine", "start()", 34, VLLogCategory::general(), OSLogType::info, 3, std::nullopt, "done");
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Engine:start():34:3 nil done (Engine:start():34)");
    EXPECT_EQ(entries[0].category, "general");
    EXPECT_EQ(entries[0].subsystem, kVeloraLogSubsystem);
    EXPECT_EQ(entries[0].type, OSLogType::info);
}

TEST_F(VLLogTest, WithoutItemsWritesTheLocationAndAnEmptyMessage) {
    VLLogWrite("Engine.cpp", "stop", 7, VLLogCategory::midi(), OSLogType::error);
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    // With no items nothing follows the last colon but the space before the bracket.
    EXPECT_EQ(entries[0].message, "Engine.cpp:stop:7: (Engine.cpp:stop:7)");
    EXPECT_EQ(entries[0].category, "midi");
    EXPECT_EQ(entries[0].type, OSLogType::error);
}

TEST_F(VLLogTest, TheMacrosCaptureFileFunctionAndLine) {
    // The line is that of the statement right below, so the two must stay next to each other.
    const int line = __LINE__ + 1;
    VLLog("hello", 440.0, 2.0f);
    VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, "failed");
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    // TestBody is the name GoogleTest gives to the method that holds a test's code.
    const std::string site = "VLLogTests.cpp:TestBody:" + std::to_string(line);
    EXPECT_EQ(entries[0].message, site + ":hello 440.0 2.0 (" + site + ")");
    EXPECT_EQ(entries[0].category, "general");
    EXPECT_EQ(entries[0].type, OSLogType::info);
    EXPECT_EQ(entries[1].category, "fileHandling");
    EXPECT_EQ(entries[1].type, OSLogType::error);
}

TEST_F(VLLogTest, WhileLoggingIsOffNothingIsWrittenAndNoItemBecomesText) {
    int conversions = 0;
    VLSettings::setEnableLogging(false);
    VLLog(CountingItem{&conversions}, "text");
    VLLogTo(VLLogCategory::settings(), OSLogType::error, CountingItem{&conversions});
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(log.entries().empty());

    // Switching back on shows that the same kind of item does get converted, so the zero above
    // came from the setting.
    VLSettings::setEnableLogging(true);
    VLLog(CountingItem{&conversions});
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(VLLogTest, InsideARenderCycleNothingIsWritten) {
    int conversions = 0;
    {
        // The inner block ends the scope, so the checks below run outside the render cycle.
        platform::RenderThreadScope render;
        VLLog(CountingItem{&conversions});
    }
    EXPECT_EQ(conversions, 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST(VLLogCategory, TheFourCategoriesShareOneSubsystemAndAreCreatedOnce) {
    struct Case { const OSLog& log; const char* name; };
    const Case cases[] = {{VLLogCategory::general(), "general"},
                          {VLLogCategory::settings(), "settings"},
                          {VLLogCategory::midi(), "midi"},
                          {VLLogCategory::fileHandling(), "fileHandling"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.log.category(), c.name);
        EXPECT_EQ(c.log.subsystem(), kVeloraLogSubsystem);
    }
    // Comparing addresses rather than contents proves that both calls return one object.
    EXPECT_EQ(&VLLogCategory::midi(), &VLLogCategory::midi());
}
