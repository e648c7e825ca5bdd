/*
 * Checks how the factory turns double ranges into 32-bit bounds and constant tables into parameter
 * trees. Table trees go through two calls in order: the build leaves each value at its minimum,
 * and a second call with the same table writes the defaults.
 */
#include "framework/core/VLParameterFactory.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VLParameterFactory, RangesBecomeThirtyTwoBitBoundsAndTreesFormatWithThreeDecimals) {
    struct Case { double min, max; float expectedMin, expectedMax; };
    // The last range holds 2^24 + 1, which a 32-bit float can't represent, so 16777217.0 has to
    // come back as 16777216.
    const Case cases[] = {{0.0, 1.0, 0.0f, 1.0f}, {0.1, 22050.0, 0.1f, 22050.0f}, {-0.3, 16777217.0, -0.3f, 16777216.0f}};
    for (const Case& c : cases) {
        auto p = VLParameterFactory::createParameter("p", "P", 1, c.min, c.max, AudioUnitParameterUnit::Hertz, 0);
        EXPECT_EQ(p->minValue(), c.expectedMin) << c.min;
        EXPECT_EQ(p->maxValue(), c.expectedMax) << c.max;
        EXPECT_EQ(p->unitName(), std::nullopt);
        EXPECT_TRUE(p->valueStrings().empty());
    }
    auto p = VLParameterFactory::parameterWithIdentifier("q", "Q", 2, 0, 1, AudioUnitParameterUnit::Generic);
    EXPECT_EQ(p->flags(), 0u);
    auto tree = VLParameterFactory::treeWithChildren({p});
    const AUValue v = 0.12345f;
    EXPECT_EQ(p->stringFromValue(&v), "0.123");
}

TEST(VLParameterFactory, TablesBuildTreesWhoseDefaultsAreSetWithoutObservers) {
    // The shape a first-generation unit builds its tree with, before observers exist.
    static constexpr VLNodeParameter table[] = {
        {"attackDuration", "Attack", 0, 0.0f, 1.0f, AudioUnitParameterUnit::Seconds, 0.1f, 0},
        {"pitchBend", "Pitch Bend", 1, -48.0f, 48.0f, AudioUnitParameterUnit::Generic, 0.0f},
    };
    auto tree = VLParameterFactory::treeWithTable(table);
    ASSERT_EQ(tree->children().size(), 2u);
    EXPECT_EQ((*tree)["attackDuration"]->value(), 0.0f) << "built at the minimum";
    EXPECT_EQ((*tree)["pitchBend"]->value(), -48.0f);
    VLParameterFactory::setDefaultValues(*tree, table);
    EXPECT_EQ((*tree)["attackDuration"]->value(), 0.1f);
    // The first row ends in an explicit 0 and the second leaves that field out, so an explicit 0
    // has to stay 0 and only the omitted field takes the standard flags.
    EXPECT_EQ((*tree)["attackDuration"]->flags(), 0u);
    EXPECT_EQ((*tree)["pitchBend"]->value(), 0.0f);
    EXPECT_EQ((*tree)["pitchBend"]->flags(), VLNodeParameter::kStandardFlags);
    const AUValue v = 0.12345f;
    EXPECT_EQ((*tree)["pitchBend"]->stringFromValue(&v), "0.123");
}

} // namespace
