/*
 * Pins down the values a default-constructed LFOData holds and the match in both directions
 * between the LFO modes and their raw values; the two tests share no state.
 */
#include "app/Audio/LFOData.hpp"
#include "app/Audio/LFOMode.hpp"

#include <gtest/gtest.h>

#include <cstdint>

TEST(LFOData, ANewRecordHasBothLFOsOffAtRateZeroHalfAmountAndSine) {
    const LFOData data;
    EXPECT_FALSE(data.isLFO1Enabled);
    EXPECT_FALSE(data.isLFO2Enabled);
    EXPECT_EQ(data.lfo1RateKnobPosition, 0.0f);
    EXPECT_EQ(data.lfo2RateKnobPosition, 0.0f);
    EXPECT_EQ(data.lfo1Rate, 0.0f);
    EXPECT_EQ(data.lfo2Rate, 0.0f);
    EXPECT_EQ(data.lfo1Amount, 0.5);
    EXPECT_EQ(data.lfo2Amount, 0.5);
    EXPECT_EQ(data.lfo1Waveform, 0);
    EXPECT_EQ(data.lfo2Waveform, 0);
}

TEST(LFOMode, ListsLoopRetriggerAndOneshotAndRefusesOtherRawValues) {
    ASSERT_EQ(kLFOModeAllCases.size(), 3u);
    for (std::size_t i = 0; i < kLFOModeAllCases.size(); ++i) {
        EXPECT_EQ(static_cast<std::int64_t>(kLFOModeAllCases[i]), static_cast<std::int64_t>(i));
        EXPECT_EQ(lfoModeFromRawValue(static_cast<std::int64_t>(i)), kLFOModeAllCases[i]);
    }
    EXPECT_EQ(lfoModeFromRawValue(1), LFOMode::Retrigger);
    // 3 is the first value past the last mode and -1 the one just before the first; both must give
    // an empty optional, not a cast to a mode that is not listed.
    for (const std::int64_t raw : {std::int64_t{3}, std::int64_t{-1}, INT64_MAX}) {
        EXPECT_FALSE(lfoModeFromRawValue(raw).has_value()) << raw;
    }
}
