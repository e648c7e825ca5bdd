/*
 * Renders effect nodes built from an operation or a program text, with a constant 0.25 on the left
 * and -0.5 on the right. The renderer keeps its output across cycles, so with cycles of 16 frames
 * an index also tells which cycle a sample came from. The tests cover passing the input on,
 * stopping, changing the text and calling custom unit generators.
 */
#include "framework/core/Operations/VLOperationEffect.hpp"
#include "tests/support/UnitRenderer.hpp"

#include <gtest/gtest.h>

namespace {

using Operations = VLOperationEffect::Operations;

// Left input 0.25, right input -0.5.
float source(std::uint32_t channel, std::int64_t) { return channel == 0 ? 0.25f : -0.5f; }

TEST(VLOperationEffect, PassesTheStereoInputThroughLeftToChannelZero) {
    auto node = VLOperationEffect::createWithOperation(
        nullptr, [](const std::shared_ptr<VLStereoOperation>& input, const Operations&) { return input; });
    ASSERT_TRUE(node->internalAU());
    EXPECT_TRUE(node->isStarted());
    testkit::UnitRenderer render(*node->internalAU(), 2, source);
    ASSERT_EQ(render.render(32), noErr);
    EXPECT_EQ(render.output(0)[5], 0.25f);
    EXPECT_EQ(render.output(1)[5], -0.5f);
}

TEST(VLOperationEffect, StoppedPassesTheInputAndANewTextWaitsForTheNextAllocation) {
    auto node = VLOperationEffect::create(nullptr, "(14 p) 2 * dup 7 3 pset");
    auto& unit = *node->internalAU();
    {
        testkit::UnitRenderer render(unit, 2, source);
        render.render(16);
        EXPECT_EQ(render.output(0)[3], 0.5f);
        EXPECT_EQ(node->parameters()[3], 7.0) << "a register the program stored";
        node->stop();
        render.render(16);
        // Index 20 lies in the second cycle, frames 16 to 31, which was rendered while the node
        // was stopped, so the factor of 2 is missing.
        EXPECT_EQ(render.output(0)[20], 0.25f);
        EXPECT_EQ(render.output(1)[20], -0.5f);
        node->start();
        unit.setSporth("(14 p) 4 * dup");
        render.render(16);
        // The old text gives 0.25 * 2 = 0.5, where the new one would give 0.25 * 4 = 1.
        EXPECT_EQ(render.output(0)[40], 0.5f) << "the old program until render resources are allocated again";
        unit.deallocateRenderResources();
    }
    testkit::UnitRenderer again(unit, 2, source);
    again.render(16);
    EXPECT_EQ(again.output(0)[3], 1.0f);
}

TEST(VLOperationEffect, ReachesCustomUnitGeneratorsByTheirOwnNames) {
    auto half = VLCustomUgen::create("half", "f", {}, [](VLCustomUgen&, VLSporthStack& stack, std::any&) {
        // One value is popped and one pushed, so `dup` finds the halved input, 0.25 * 0.5 = 0.125,
        // on top of the stack.
        stack.pushFloat(stack.popFloat() * 0.5f);
    });
    auto node = VLOperationEffect::create(nullptr, "(14 p) _half fe dup", {half});
    testkit::UnitRenderer render(*node->internalAU(), 2, source);
    render.render(16);
    EXPECT_EQ(render.output(0)[3], 0.125f);
}

} // namespace
