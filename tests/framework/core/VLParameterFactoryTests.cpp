#include "framework/core/VLParameterFactory.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VLParameterFactory, RangesBecomeThirtyTwoBitBoundsAndTreesFormatWithThreeDecimals) {
    struct Case { double min, max; float expectedMin, expectedMax; };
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

} // namespace
