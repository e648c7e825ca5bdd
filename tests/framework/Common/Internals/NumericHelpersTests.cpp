/*
 * Exercises small numeric helpers through their results: range clamping, note and frequency
 * conversion, four-character codes, random draws, mixed-type arithmetic and emptiness checks. The
 * tests share no fixture or state, so their order does not matter. Values that binary floating
 * point holds exactly are mostly compared for equality, and converted or accumulated ones within a
 * tolerance.
 */
#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/FourCC.hpp"
#include "framework/Common/Internals/NoteFrequency.hpp"
#include "framework/Common/Internals/Numeric.hpp"
#include "framework/Common/Internals/Occupiable.hpp"
#include "framework/Common/Internals/RandomNumbers.hpp"
#include "platform/avfaudio/AVAudioSessionTypes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

TEST(ClosedRange, ClampsToItsBoundsAndKeepsValuesInside) {
    constexpr ClosedRange<double> unit{0, 1};
    EXPECT_EQ(unit.clamp(1.5), 1.0);
    EXPECT_EQ(unit.clamp(-2), 0.0);
    EXPECT_EQ(unit.clamp(0.25), 0.25);
    EXPECT_EQ((ClosedRange<int>{0, 127}.clamp(200)), 127);
    // Strings order lexicographically, so "a" falls below the lower bound "b" and comes back as
    // "b"; clamping relies on ordering, not arithmetic.
    EXPECT_EQ((ClosedRange<std::string>{"b", "d"}.clamp("a")), "b");
    EXPECT_TRUE(unit.contains(1.0));
    EXPECT_FALSE(unit.contains(1.0001));
}

TEST(NoteFrequency, ConvertsNotesAndFrequenciesAroundTheReference) {
    struct Case { double note; double reference; double frequency; };
    // Twelve notes double the frequency: 81 is 12 above 69, so a reference of 432 gives 864, and
    // 57 is 12 below, so 440 gives 220. Note 69.5 shows that fractions are not rounded away.
    const Case cases[] = {{69, 440, 440.0}, {60, 440, 261.6255653005986}, {81, 432, 864.0},
                          {57, 440, 220.0}, {69.5, 440, 452.8929841231365}};
    for (const auto& c : cases) {
        EXPECT_NEAR(midiNoteToFrequency(c.note, c.reference), c.frequency, 1e-9) << c.note;
        EXPECT_NEAR(frequencyToMIDINote(c.frequency, c.reference), c.note, 1e-9) << c.frequency;
    }
    EXPECT_DOUBLE_EQ(midiNoteToFrequency(69), 440.0);
    EXPECT_NEAR(midiNoteToFrequency(std::uint8_t{60}), 261.626, 1e-3);
    EXPECT_DOUBLE_EQ(frequencyToMIDINote(440), 69.0);
    EXPECT_NEAR(frequencyToMIDINote(466.16), 70.0, 1e-3);
}

TEST(FourCC, PacksFourBytesFirstCharacterMostSignificant) {
    // The bytes 0x61, 0x75, 0x66 and 0x78 form 0x61756678, which is 1635083896.
    static_assert(fourCC("aufx") == 1635083896u);
    EXPECT_EQ(fourCC("appl"), 1634758764u);
    EXPECT_EQ(fourCC("VeLr"), 0x56654C72u);
    EXPECT_EQ(fourCC("\xff\xff\xff\xff"), 0xFFFFFFFFu);
    // Both a shorter and a longer string yield 0 instead of a partial or truncated code.
    EXPECT_EQ(fourCC("abc"), 0u);
    EXPECT_EQ(fourCC("abcde"), 0u);
}

TEST(RandomNumbers, DrawsFromTheHalfOpenRangeOnAMillionStepGrid) {
    EXPECT_EQ(random(3, 3), 3.0);
    double smallest = 1, largest = 0;
    for (int i = 0; i < 20000; ++i) {
        const double r = random(0, 1);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // Multiplying back can miss the whole number by a rounding error, hence the small
        // tolerance.
        const double steps = r * 1'000'000;
        ASSERT_NEAR(steps, std::round(steps), 1e-6);
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
    }
    EXPECT_LT(smallest, 0.01);
    EXPECT_GT(largest, 0.99);
    const double inRange = random(ClosedRange<double>{-5, 5});
    EXPECT_GE(inRange, -5.0);
    EXPECT_LT(inRange, 5.0);
}

TEST(Numeric, MixedNumbersCombineAsDoubles) {
    EXPECT_EQ(Numeric(2) + Numeric(0.5), 2.5);
    EXPECT_EQ(Numeric(2) - Numeric(0.5f), 1.5);
    EXPECT_EQ(Numeric(3) * Numeric(std::int64_t{4}), 12.0);
    EXPECT_EQ(Numeric(1) / Numeric(2), 0.5);
    EXPECT_EQ(Numeric(1) / Numeric(0), std::numeric_limits<double>::infinity());
    // Widening 0.1f keeps the float's rounding error, so the result differs from the double 0.1.
    EXPECT_EQ(Numeric(0.1f).value(), static_cast<double>(0.1f));
    EXPECT_EQ(Numeric(std::int64_t{1} << 53).value(), 9007199254740992.0);
}

TEST(Occupiable, IsNotEmptyIsTheOppositeOfIsEmpty) {
    EXPECT_FALSE(isNotEmpty(std::string()));
    EXPECT_TRUE(isNotEmpty(std::string("a")));
    EXPECT_FALSE(isNotEmpty(std::vector<int>{}));
    EXPECT_TRUE(isNotEmpty(std::map<int, int>{{1, 2}}));
    EXPECT_FALSE(isNotEmpty(std::set<int>{}));
    EXPECT_FALSE(isNotEmpty(AVAudioSessionCategoryOptions{}));
    EXPECT_TRUE(isNotEmpty(AVAudioSessionCategoryOptions::allowAirPlay()));
}

TEST(Occupiable, ZerosFillsACollectionWithZeroElements) {
    EXPECT_EQ(zeros<std::vector<float>>(3), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(zeros<std::vector<int>>(0).empty());
}
