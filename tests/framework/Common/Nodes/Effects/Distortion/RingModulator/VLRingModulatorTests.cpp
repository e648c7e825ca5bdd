/*
 * Checks the ring modulator node, which uses the ring parameters of the same kind of effect unit
 * as the distortion node. Two tests install a recorder before creating the node and compare what
 * it writes; the third renders through the graph. Frequencies go to the unit in hertz, balance and
 * mix as percent.
 */
#include "framework/Common/Nodes/Effects/Distortion/RingModulator/VLRingModulator.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLRingModulatorTest : public testkit::NodeGraph {
protected:
    static testkit::RecordingEffectUnit* unitOf(const VLRingModulator& node) {
        return RecordingUnits::of(std::static_pointer_cast<AVAudioUnit>(node.avAudioUnit()));
    }
};

TEST_F(VLRingModulatorTest, InitialiserTurnsTheRingMixOnThenWritesItsValues) {
    RecordingUnits recording(VLRingModulator::ComponentDescription());
    auto node = std::make_shared<VLRingModulator>(source, 100, 200, 0.25, 0.8);
    // The list is compared whole, so order and count matter: parameter 13 must come first and no
    // sixth write may follow. A balance of 0.25 arrives as 25 and a mix of 0.8 as 80.
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{
        {13, 100}, {10, 100}, {11, 200}, {12, 25}, {15, 80}};
    EXPECT_EQ(unitOf(*node)->writes, expected);
}

TEST_F(VLRingModulatorTest, FrequenciesReachDownToATenthOfAHertz) {
    RecordingUnits recording(VLRingModulator::ComponentDescription());
    auto node = std::make_shared<VLRingModulator>(source);
    struct Case {
        double value, stored;
    };
    // The 0.2 row marks a difference from VLDistortion, whose setter raises the same value to 0.5
    // for this parameter. Here the lower bound is 0.1 and the upper one 8000.
    for (const auto& c : {Case{0.2, 0.2}, Case{0.01, 0.1}, Case{9000, 8000}}) {
        node->setFrequency1(c.value);
        EXPECT_DOUBLE_EQ(node->frequency1(), c.stored) << c.value;
        EXPECT_FLOAT_EQ(unitOf(*node)->last(10), static_cast<float>(c.stored)) << c.value;
    }
    node->setBalance(2);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(12), 100.0f);
}

TEST_F(VLRingModulatorTest, ModulatesInTheGraphWithoutAllocating) {
    auto node = std::make_shared<VLRingModulator>(source, 1000, 1000, 0.5, 1.0);
    play(node->avAudioNode());
    render(512);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(512);
    EXPECT_EQ(watch.allocations(), 0u);
    // The extremes start at the wrong ends so that the samples pull them into place. Without
    // modulation the constant input would leave low and high equal, and one of the two checks
    // would fail.
    float low = 1, high = -1;
    for (std::uint32_t f = 0; f < 512; ++f) {
        low = std::min(low, buffer->floatChannelData()[0][f]);
        high = std::max(high, buffer->floatChannelData()[0][f]);
    }
    EXPECT_LT(low, -0.1f); // the constant now swings both ways
    EXPECT_GT(high, 0.1f);
}

} // namespace
