/*
 * Checks the stereo field limiter's audio unit without an engine: its declared parameter, the
 * blend at full amount, and the pass-through after stop(). The renderer keeps appending output, so
 * both renders of the second test can be read from the same channels by index.
 */
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<VLStereoFieldLimiterAudioUnit> makeUnit()
{
    auto made = AUAudioUnit::make<VLStereoFieldLimiterAudioUnit>(effectComponentDescription("sflm"), {});
    EXPECT_TRUE(made.has_value());
    // Null on a failed creation or a unit of another type; the tests assert on that first.
    return made ? std::dynamic_pointer_cast<VLStereoFieldLimiterAudioUnit>(*made) : nullptr;
}

TEST(VLStereoFieldLimiterAudioUnit, DeclaresTheAmountParameterAtFullLimiting)
{
    auto unit = makeUnit();
    ASSERT_NE(unit, nullptr);
    auto amount = unit->parameterTree()->parameterWithAddress(VLStereoFieldLimiterDSP::amount);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->identifier(), "amount");
    EXPECT_EQ(amount->displayName(), "Limiting amount");
    EXPECT_EQ(amount->minValue(), 0.0f);
    EXPECT_EQ(amount->maxValue(), 1.0f);
    EXPECT_EQ(amount->value(), 1.0f);
}

TEST(VLStereoFieldLimiterAudioUnit, RendersTheMidSignalAtFullAmountAndPassesWhenBypassed)
{
    auto unit = makeUnit();
    ASSERT_NE(unit, nullptr);
    // Applied at once and before the first render, so frame 0 already has the full blend.
    unit->setParameterImmediatelyWithAddress(VLStereoFieldLimiterDSP::amount, 1.0f);
    testkit::UnitRenderer renderer(*unit, 2, [](std::uint32_t c, std::int64_t) { return c == 0 ? 1.0f : 0.0f; });
    ASSERT_EQ(renderer.render(128), 0);
    for (int f = 0; f < 128; ++f) {
        // With inputs 1 and 0 the mid is (1 + 0) / 2 = 0.5 on both sides.
        ASSERT_EQ(renderer.output(0)[f], 0.5f) << f;
        ASSERT_EQ(renderer.output(1)[f], 0.5f) << f;
    }
    unit->stop();
    ASSERT_EQ(renderer.render(128), 0);
    // Index 200 falls in the second render, which covers 128 to 255, and shows the unblended input
    // again.
    EXPECT_EQ(renderer.output(0)[200], 1.0f);
    EXPECT_EQ(renderer.output(1)[200], 0.0f);
}

} // namespace
