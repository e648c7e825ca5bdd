/*
 * Pins the numbering and texts of the list of note lengths. Raw values 0 to 14 convert, cast back
 * to the same number and have distinct texts, while a number outside that range gives an empty
 * optional.
 */
#include "app/Audio/Rate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

TEST(Rate, FifteenRawValuesFromEightBarsToASixtyFourthGiveTheirTexts) {
    std::set<std::string> seen;
    for (std::int64_t raw = 0; raw < 15; ++raw) {
        const auto rate = rateFromRawValue(raw);
        ASSERT_TRUE(rate.has_value()) << raw;
        EXPECT_EQ(static_cast<std::int64_t>(*rate), raw);
        EXPECT_TRUE(seen.insert(std::string(description(*rate))).second) << raw;
    }
    struct Case {
        Rate rate;
        const char* text;
    };
    const Case cases[] = {
        {Rate::eightBars, "8 bars"},       {Rate::bar, "1 bar"},
        {Rate::halfTriplet, "1/2 triplet"}, {Rate::thirtySecondth, "1/32 note"},
        {Rate::sixtyFourth, "1/64 note"},
    };
    for (const auto& c : cases) EXPECT_EQ(description(c.rate), c.text) << c.text;
}

TEST(Rate, EveryTripletFollowsItsPlainNote) {
    for (std::int64_t raw = 5; raw <= 11; raw += 2) {
        std::string plain{description(*rateFromRawValue(raw))};
        const std::string triplet{description(*rateFromRawValue(raw + 1))};
        // Within a pair only the unit word differs: raw 5 is a plain note and 6 its triplet, up to
        // 11 and 12, so the edited text must equal the neighbour's.
        plain.replace(plain.find(" note"), 5, " triplet");
        EXPECT_EQ(triplet, plain) << raw;
    }
}

TEST(Rate, RawValuesOutsideTheListGiveNone) {
    for (const std::int64_t raw : {std::int64_t{15}, std::int64_t{-1}, INT64_MAX, INT64_MIN}) {
        EXPECT_FALSE(rateFromRawValue(raw).has_value()) << raw;
    }
}
