/*
 * Tests the flanger as a bare unit with a known pattern, where the dry signal and the shortest
 * delay can be compared sample by sample, and then in the graph, where a strong sweep has to stay
 * finite.
 */
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using FlangerGraph = testkit::NodeGraph;
using Row = VLFlangerParameters;

TEST_F(FlangerGraph, MixZeroIsTheInputAndDepthZeroEchoesOneSampleLate) {
    auto flanger = VLFlanger::create(nullptr, 1.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(AUAudioUnit::registration(VLFlanger::ComponentDescription())->name, "Local VLFlanger");
    EXPECT_EQ(VLFlanger::feedbackRange, (ClosedRange<double>{-0.95, 0.95}));
    auto& unit = *flanger->internalAU();
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t c, std::int64_t f) {
        // The pattern counts 0 to 4 and repeats, so neighbouring frames differ and a shift by one
        // frame cannot pass unnoticed.
        return static_cast<float>(f % 5) * (c == 0 ? 0.25f : -0.125f);
    });
    ASSERT_EQ(renderer.render(256), 0);
    for (int f = 0; f < 256; ++f) ASSERT_EQ(renderer.output(0)[f], static_cast<float>(f % 5) * 0.25f) << f;
    // Setting the mix immediately avoids a glide, during which dry and wet would blend and the
    // exact comparison below would fail.
    unit.setParameterImmediatelyWithAddress(Row::dryWetMix, 1.0f);
    ASSERT_EQ(renderer.render(256), 0);
    // The second cycle starts at frame 256; the comparison begins one frame later. Frame 257 must
    // carry frame 256's value, 1 x 0.25, not its own 2 x 0.25.
    for (int f = 257; f < 512; ++f) {
        ASSERT_EQ(renderer.output(0)[f], static_cast<float>((f - 1) % 5) * 0.25f) << f;
        ASSERT_EQ(renderer.output(1)[f], static_cast<float>((f - 1) % 5) * -0.125f) << f;
    }
}

TEST_F(FlangerGraph, RendersFiniteSweepsThroughTheEngineWithoutAllocating) {
    auto flanger = VLFlanger::create(source, 5.0, 1.0, -0.9, 0.5);
    play(flanger->outputNode());
    flanger->setRampDuration(0.01);
    // The feedback glides from -0.9 through 0 to 0.9 over 441 frames, so the sign change falls
    // within the first render.
    flanger->setFeedback(0.9);
    testkit::RenderAllocationWatch watch;
    // 50 renders of 512 frames are about 0.58 s, which gives the feedback time to build up if it
    // were unstable.
    for (int i = 0; i < 50; ++i) {
        auto out = render(512);
        for (int f = 0; f < 512; ++f) ASSERT_TRUE(std::isfinite(out->floatChannelData()[0][f]));
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(flanger->internalAU()->parameterWithAddress(Row::feedback), 0.9f);
}

} // namespace
