/*
 * Checks what the second reverb node writes to its effect unit and how it behaves in a graph. Two
 * tests put a recording unit in place that lists parameter writes, so that values and their order
 * can be checked. The others run without that recorder and look at restarting, rendering and
 * detaching.
 */
#include "framework/Common/Nodes/Effects/Reverb/Reverb2/VLReverb2.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLReverb2Test : public testkit::NodeGraph {
protected:
    static testkit::RecordingEffectUnit* unitOf(const VLReverb2& node) { return RecordingUnits::of(node.internalEffect()); }
};

TEST_F(VLReverb2Test, InitialiserWritesTheMixInPercentThenTheRestUnclamped) {
    // The recorder has to exist before the node, because the node's unit is made during
    // construction.
    RecordingUnits recording(VLReverb2::componentDescription());
    auto node = std::make_shared<VLReverb2>(source, 0.5, 30, 0.008, 0.05, 1, 0.5, 5000);
    // The whole list is compared, so an extra write or another order fails too. Only the mix is
    // scaled, 0.5 to 50; the ids follow the order of the constructor arguments.
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{
        {0, 50}, {1, 30}, {2, 0.008f}, {3, 0.05f}, {4, 1}, {5, 0.5f}, {6, 5000}};
    EXPECT_EQ(unitOf(*node)->writes, expected);
    EXPECT_EQ(node->avAudioUnit(), node->internalEffect());
    EXPECT_NE(node->avAudioNode(), node->internalEffect()); // the base's plain node stays
    EXPECT_EQ(node->outputNode(), node->internalEffect());
}

TEST_F(VLReverb2Test, SettersClampAndWrite) {
    // value goes into the setter, stored is read back from the node and written is what the unit
    // got. The last two differ for the mix: 0.3 is stored and 30 written.
    struct Case {
        const char* name;
        void (VLReverb2::*set)(double);
        double (VLReverb2::*get)() const;
        AudioUnitParameterID id;
        double value, stored;
        float written;
    };
    const Case cases[] = {
        {"gain", &VLReverb2::setGain, &VLReverb2::gain, 1, 30, 20, 20},
        {"min delay", &VLReverb2::setMinDelayTime, &VLReverb2::minDelayTime, 2, 0, 0.0001, 0.0001f},
        {"reflections low", &VLReverb2::setRandomizeReflections, &VLReverb2::randomizeReflections, 6, 0, 1, 1},
        {"reflections high", &VLReverb2::setRandomizeReflections, &VLReverb2::randomizeReflections, 6, 5000, 1000, 1000},
        {"mix", &VLReverb2::setDryWetMix, &VLReverb2::dryWetMix, 0, 0.3, 0.3, 30},
    };
    RecordingUnits recording(VLReverb2::componentDescription());
    auto node = std::make_shared<VLReverb2>(source);
    for (const auto& c : cases) {
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored) << c.name;
        // The latest write is the one to check, because the constructor has already written to
        // these ids and the table sets id 6 twice.
        EXPECT_FLOAT_EQ(unitOf(*node)->last(c.id), c.written) << c.name;
    }
}

TEST_F(VLReverb2Test, AFlagSetDirectlyMakesStartRestoreTheSavedMix) {
    auto node = std::make_shared<VLReverb2>(source, 0.8);
    // Clearing the flag directly skips stop(), so start() restores a saved mix of 0.5 and not the
    // 0.8 given at construction.
    node->setIsStarted(false);
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.5);
}

TEST_F(VLReverb2Test, RendersInTheGraphWithoutAllocatingAndDetachesThroughTheBase) {
    auto node = std::make_shared<VLReverb2>(source, 0.5, 0, 0.01, 0.08, 2, 1, 16);
    play(node->outputNode());
    render(1024);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(1024);
    EXPECT_EQ(watch.allocations(), 0u);
    for (std::uint32_t f = 0; f < 1024; ++f) ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[0][f]));
    engine->stop();
    node->detach();
    EXPECT_EQ(node->internalEffect()->engine(), nullptr);
    EXPECT_TRUE(node->isStarted()); // the base detach does not stop
}

} // namespace
