/*
 * Checks the panner's audio unit without an engine, both its declared parameter and its rendered
 * samples. makeUnit() creates the unit, and a renderer feeds it a generated signal. The renderer
 * appends the output of successive renders, so the second block of 256 frames starts at index 256.
 */
#include "framework/Common/Nodes/Mixing/Panner/VLPannerAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<VLPannerAudioUnit> makeUnit()
{
    auto made = AUAudioUnit::make<VLPannerAudioUnit>(effectComponentDescription("pan2"), {});
    EXPECT_TRUE(made.has_value());
    // Null on a failed creation or a unit of another type, which is why callers assert on the
    // result before using it.
    return made ? std::dynamic_pointer_cast<VLPannerAudioUnit>(*made) : nullptr;
}

TEST(VLPannerAudioUnit, DeclaresThePanParameterAndStartsAtCentre)
{
    auto unit = makeUnit();
    ASSERT_NE(unit, nullptr);
    auto tree = unit->parameterTree();
    ASSERT_NE(tree, nullptr);
    auto pan = tree->parameterWithAddress(VLPannerDSP::pan);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->identifier(), "pan");
    EXPECT_EQ(pan->displayName(), "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.");
    EXPECT_EQ(pan->minValue(), -1.0f);
    EXPECT_EQ(pan->maxValue(), 1.0f);
    EXPECT_EQ(pan->unit(), AudioUnitParameterUnit::Generic);
    EXPECT_EQ(pan->value(), 0.0f);
    EXPECT_TRUE(unit->canProcessInPlace());
}

TEST(VLPannerAudioUnit, RendersItsInputThroughThePanLaw)
{
    auto unit = makeUnit();
    ASSERT_NE(unit, nullptr);
    unit->setParameterImmediatelyWithAddress(VLPannerDSP::pan, -1.0f);
    testkit::UnitRenderer renderer(*unit, 2, [](std::uint32_t c, std::int64_t f) {
        return c == 0 ? 0.5f : static_cast<float>(f % 7) * 0.1f;
    });
    ASSERT_EQ(renderer.render(256), 0);
    // Hard left means gains of cos(0) = 1 and sin(0) = 0, so the varying right input has to vanish
    // completely.
    for (int f = 0; f < 256; ++f) {
        ASSERT_EQ(renderer.output(0)[f], 0.5f) << f;
        ASSERT_EQ(renderer.output(1)[f], 0.0f) << f;
    }
    // The duration is written before the pan so that it governs this change. At centre the left
    // gain is cos(pi/4), which gives 0.5 * 0.7071 = 0.3536 at the first new frame.
    unit->setParameterWithAddress(VLPannerDSP::rampDuration, 0.0f);
    unit->setParameterWithAddress(VLPannerDSP::pan, 0.0f);
    ASSERT_EQ(renderer.render(256), 0);
    EXPECT_FLOAT_EQ(renderer.output(0)[256], 0.5f * 0.70710677f);
}

} // namespace
