/*
 * Checks the decimator node through the parameters it writes to its effect unit and through the
 * sound it makes. Tests that install a RecordingUnits object read the writes back with unitOf; the
 * rendering test installs none. Decimation, rounding and mix are 0 to 1 on the node and 0 to 100
 * on the unit.
 */
#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLDecimatorTest : public testkit::NodeGraph {
protected:
    static testkit::RecordingEffectUnit* unitOf(const VLDecimator& node) {
        return RecordingUnits::of(std::static_pointer_cast<AVAudioUnit>(node.avAudioUnit()));
    }
};

// The instrument's bit crusher.
class BitCrusher : public VLDecimator {
public:
    using VLDecimator::VLDecimator;
};

TEST_F(VLDecimatorTest, TheBitCrusherWritesItsStageThenSwitchesTheOtherStagesOff) {
    // The recorder has to exist before the node, because the writes under test happen inside the
    // node's constructor.
    RecordingUnits recording(VLDecimator::ComponentDescription());
    auto node = std::make_shared<BitCrusher>(source, 0.5, 0.0, 1.0);
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{{3, 50}, {4, 0}, {15, 100},
                                                                       {9, 0},  {13, 0}, {2, 0}};
    EXPECT_EQ(unitOf(*node)->writes, expected);
}

TEST_F(VLDecimatorTest, SettersClampToTheUnitIntervalAndWritePercent) {
    RecordingUnits recording(VLDecimator::ComponentDescription());
    auto node = std::make_shared<VLDecimator>(source);
    node->setMix(1.5);
    EXPECT_DOUBLE_EQ(node->mix(), 1.0);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(15), 100.0f);
    node->setDecimation(-0.5);
    EXPECT_DOUBLE_EQ(node->decimation(), 0.0);
    node->setRounding(0.25);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(4), 25.0f);
    // Stopping writes a mix of 0 to the unit, and starting writes back the last mix set: 1.5, held
    // as 1.0, returns as 100.
    node->stop();
    EXPECT_FLOAT_EQ(unitOf(*node)->last(15), 0.0f);
    node->start();
    EXPECT_FLOAT_EQ(unitOf(*node)->last(15), 100.0f);
}

TEST_F(VLDecimatorTest, CrushesInTheGraphWithoutAllocating) {
    auto node = std::make_shared<BitCrusher>(source, 0.5, 0.0, 1.0);
    play(node->avAudioNode());
    // One buffer is rendered before the watch begins, so the count covers steady rendering only.
    render(512);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(512);
    // The value expected below is tanh(0.5012), about 0.463, since -6 dB is a factor of 0.5012. It
    // is read at the last frame of the second buffer.
    EXPECT_EQ(watch.allocations(), 0u);
    // A constant passes the held stage unchanged; the unit's soft clip (-6 dB) shapes it.
    EXPECT_NEAR(buffer->floatChannelData()[0][511], std::tanh(std::pow(10.0f, -6.0f / 20.0f)), 1e-5f);
}

} // namespace
