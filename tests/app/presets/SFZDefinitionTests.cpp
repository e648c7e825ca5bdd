/*
 * Single table rows go through SFZDefinition::fromRow, which gives a sound or an empty optional.
 * The tests fix which ids and column counts are accepted and how the url is formed from the base
 * folder and the second column. The fixture's bundle matters for the category Sub, whose folder is
 * looked up there in place of the base folder.
 */
#include "app/presets/SFZDefinition.hpp"

#include "BundleFixture.hpp"

#include <gtest/gtest.h>

namespace {

class SFZDefinitionRow : public BundleFixture {};

TEST_F(SFZDefinitionRow, readsTheIdFormAndFourColumnsOrGivesNone) {
    struct Case {
        const char* name;
        std::vector<std::string> row;
        // Empty when the row must be refused.
        std::optional<std::int64_t> id;
    };
    // The id is a signed 64-bit decimal number with at most one sign and nothing around it.
    // 9223372036854775807 is the largest that fits; one more must give no sound, not a clamped or
    // wrapped id.
    const Case cases[] = {
        {"plain id", {"206", "Keys/Keys.sfz", "Warm Keys", "Keys"}, 206},
        {"leading plus", {"+12", "a.sfz", "n", "c"}, 12},
        {"leading minus", {"-5", "a.sfz", "n", "c"}, -5},
        {"a fifth column is ignored", {"7", "a.sfz", "n", "c", "extra"}, 7},
        {"largest 64-bit id", {"9223372036854775807", "a.sfz", "n", "c"}, INT64_MAX},
        {"smallest 64-bit id", {"-9223372036854775808", "a.sfz", "n", "c"}, INT64_MIN},
        {"id beyond 64 bits", {"9223372036854775808", "a.sfz", "n", "c"}, std::nullopt},
        {"leading blank", {" 7", "a.sfz", "n", "c"}, std::nullopt},
        {"trailing blank", {"7 ", "a.sfz", "n", "c"}, std::nullopt},
        {"letter among the digits", {"1a2", "a.sfz", "n", "c"}, std::nullopt},
        {"hexadecimal", {"0x10", "a.sfz", "n", "c"}, std::nullopt},
        {"sign alone", {"+", "a.sfz", "n", "c"}, std::nullopt},
        {"two signs", {"+-3", "a.sfz", "n", "c"}, std::nullopt},
        {"empty id", {"", "a.sfz", "n", "c"}, std::nullopt},
        {"three columns", {"7", "a.sfz", "n"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto sfz = SFZDefinition::fromRow(c.row, "/base");
        // Compared first, because the fields below can be read only when a sound came back.
        // Refused rows end their turn at the continue.
        ASSERT_EQ(sfz.has_value(), c.id.has_value()) << c.name;
        if (!sfz) continue;
        EXPECT_EQ(sfz->id, *c.id) << c.name;
        EXPECT_EQ(sfz->url, std::filesystem::path("/base/" + c.row[1])) << c.name;
        EXPECT_EQ(sfz->name, c.row[2]) << c.name;
        EXPECT_EQ(sfz->card, c.row[3]) << c.name;
    }
}

TEST_F(SFZDefinitionRow, onlyTheExactCategorySubUsesTheBundlesSubFolder) {
    const auto sub = (bundle / "Sounds" / "Sub").string();
    struct Case {
        const char* category;
        std::string base;
    };
    // The comparison is exact: a small letter, a blank on either side or one more letter already
    // leaves the row in the base folder.
    const Case cases[] = {{"Sub", sub}, {"sub", "/base"}, {"Sub ", "/base"}, {" Sub", "/base"}, {"Subs", "/base"}};
    for (const auto& c : cases) {
        const auto sfz = SFZDefinition::fromRow({"1", "Deep/Deep.sfz", "Deep Sub", c.category}, "/base");
        ASSERT_TRUE(sfz) << '"' << c.category << '"';
        EXPECT_EQ(sfz->url, std::filesystem::path(c.base + "/Deep/Deep.sfz")) << '"' << c.category << '"';
    }
}

TEST_F(SFZDefinitionRow, aSubRowWithoutTheSubFolderGivesNone) {
    // With the folder gone, a Sub row gives no sound and does not fall back to /base. The Bass row
    // still succeeds, so the folder is needed only by Sub rows.
    std::filesystem::remove_all(bundle / "Sounds" / "Sub");
    EXPECT_EQ(SFZDefinition::fromRow({"1", "Deep/Deep.sfz", "Deep Sub", "Sub"}, "/base"), std::nullopt);
    EXPECT_TRUE(SFZDefinition::fromRow({"1", "Deep/Deep.sfz", "Deep Sub", "Bass"}, "/base"));
}

}  // namespace
