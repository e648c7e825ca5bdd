/*
 * Runs a table of raw integers through the conversion to a destination: 0 to 3 each give one,
 * while 4, -1 and both ends of the 64-bit range give an empty optional.
 */
#include "app/presets/ModwheelDestination.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

TEST(ModwheelDestination, FourRawValuesNameTheDestinationsAndEveryOtherGivesNone) {
    struct Case {
        std::int64_t raw;
        std::optional<ModwheelDestination> destination;
    };
    const Case cases[] = {
        {0, ModwheelDestination::cutoff},   {1, ModwheelDestination::layerMix}, {2, ModwheelDestination::lfo2Rate},
        {3, ModwheelDestination::tremolo},  {4, std::nullopt},                  {-1, std::nullopt},
        {INT64_MAX, std::nullopt},          {INT64_MIN, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(modwheelDestinationFromRawValue(c.raw), c.destination) << c.raw;
}
