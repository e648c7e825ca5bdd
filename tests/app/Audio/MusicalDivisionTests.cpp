/*
 * Ties the three views of a musical division together: its length as a fraction of a bar, its rate
 * in cycles per bar and its display text. Most expectations are derived from the raw value and the
 * multiplier, so the raw order, with each dotted note right after its plain one, is what the
 * checks rest on.
 */
#include "app/Audio/MusicalDivision.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// Divisions 0 to 11 alternate plain and dotted notes; 12 to 16 are whole bars.
bool isDotted(MusicalDivision d) { return rawValue(d) < 12 && rawValue(d) % 2 == 1; }

} // namespace

TEST(MusicalDivision, ListsSeventeenCasesInRawOrderAndRefusesOtherRawValues) {
    ASSERT_EQ(kMusicalDivisionAllCases.size(), 17u);
    for (std::size_t i = 0; i < kMusicalDivisionAllCases.size(); ++i) {
        EXPECT_EQ(rawValue(kMusicalDivisionAllCases[i]), static_cast<std::int64_t>(i));
        EXPECT_EQ(musicalDivisionFromRawValue(static_cast<std::int64_t>(i)), kMusicalDivisionAllCases[i]);
    }
    for (const std::int64_t raw : {std::int64_t{17}, std::int64_t{-1}, INT64_MAX, INT64_MIN}) {
        EXPECT_FALSE(musicalDivisionFromRawValue(raw).has_value()) << raw;
    }
    EXPECT_EQ(kMusicalDivisionAllCases.front(), MusicalDivision::sixtyFourth);
    EXPECT_EQ(kMusicalDivisionAllCases.back(), MusicalDivision::eightBar);
}

TEST(MusicalDivision, FourTimesTheMultiplierIsTheSequencerStepInBeats) {
    // Indexed by raw value, in beats of a four-beat bar: entry 1 is the dotted sixty-fourth, 1.5
    // times 0.0625, and entry 12 is one whole bar.
    const double beats[] = {0.0625, 0.09375, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.75, 1, 1.5, 2, 3, 4, 8, 12, 16, 32};
    for (const auto d : kMusicalDivisionAllCases) {
        EXPECT_DOUBLE_EQ(4.0 * multiplier(d), beats[rawValue(d)]) << description(d);
    }
}

TEST(MusicalDivision, CyclesPerBarAreTheInverseLengthAndThreeQuartersOfThePlainNoteWhenDotted) {
    for (const auto d : kMusicalDivisionAllCases) {
        // Three bars are left out because their stored rate is rounded: 0.3333 times 3 gives
        // 0.9999, not 1.
        if (d == MusicalDivision::threeBar) continue;
        if (isDotted(d)) {
            const auto plain = *musicalDivisionFromRawValue(rawValue(d) - 1);
            EXPECT_DOUBLE_EQ(multiplier(d), 1.5 * multiplier(plain)) << description(d);
            // For the sixty-fourth the plain rate is 64, so the dotted one is 48, while the
            // inverse of its length, 1.5/64, would be about 42.67.
            EXPECT_DOUBLE_EQ(hertz(d), 0.75 * hertz(plain)) << description(d);
        } else {
            EXPECT_DOUBLE_EQ(hertz(d) * multiplier(d), 1.0) << description(d);
        }
    }
    // Dotted rates are not the inverse of their length, and three bars keep four digits.
    EXPECT_EQ(hertz(MusicalDivision::sixtyFourthDotted), 48.0);
    EXPECT_EQ(hertz(MusicalDivision::halfDotted), 1.5);
    EXPECT_EQ(hertz(MusicalDivision::threeBar), 0.3333);
}

TEST(MusicalDivision, DescriptionsNameTheNoteOrTheBarsTheLengthGives) {
    std::set<std::string> seen;
    for (const auto d : kMusicalDivisionAllCases) {
        const std::string text{description(d)};
        EXPECT_TRUE(seen.insert(text).second) << "duplicate " << text;
        std::string expected;
        if (rawValue(d) >= 12) {
            // From raw value 12 on the multiplier is a whole number of bars, so the cast drops
            // nothing.
            const auto bars = static_cast<int>(multiplier(d));
            expected = std::to_string(bars) + (bars == 1 ? " Bar" : " Bars");
        } else {
            const auto plain = isDotted(d) ? *musicalDivisionFromRawValue(rawValue(d) - 1) : d;
            // A dotted note is named after its plain one: raw value 1 steps back to 0, whose
            // length 1/64 inverts to exactly 64, giving "1/64 D". Its own length would give 42.
            expected = "1/" + std::to_string(static_cast<int>(1.0 / multiplier(plain))) + (isDotted(d) ? " D" : "");
        }
        EXPECT_EQ(text, expected) << "raw " << rawValue(d);
    }
    EXPECT_EQ(description(MusicalDivision::sixtyFourth), "1/64");
    EXPECT_EQ(description(MusicalDivision::eightBar), "8 Bars");
}
