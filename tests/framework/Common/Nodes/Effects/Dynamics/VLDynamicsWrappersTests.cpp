/*
 * These tests drive the compressor, expander and dynamics processor nodes and check what reaches
 * the audio unit behind them. For write checks a RecordingUnits object is opened for the shared
 * component description before the nodes are built, and unitOf then finds the recording unit
 * behind a node. Tests without it run on the unit that the node gets by default, which lets them
 * check its own clamping and the rendered gain curve. Parameter ids such as 0 and 4 appear as
 * plain numbers, so a check fails if a node swaps two parameters.
 */
#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicsProcessor/VLDynamicsProcessor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/Expander/VLExpander.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using testkit::RecordingUnits;
using Writes = std::vector<std::pair<AudioUnitParameterID, float>>;

class VLDynamicsWrappersTest : public testkit::NodeGraph {
protected:
    // Looks up the recorder through the node's internal effect, so it is useful only while a
    // RecordingUnits object that was opened before the node was built is still alive.
    static testkit::RecordingEffectUnit* unitOf(const VLCrossfadeWrapper& node) {
        return RecordingUnits::of(node.internalEffect());
    }
};

// Vector equality checks order, number of writes and values at once. The duration literals carry
// an f suffix because the unit receives floats, and 0.001 as a double would not compare equal.
TEST_F(VLDynamicsWrappersTest, EachInitialiserWritesItsOwnIdsUnclampedInOrder) {
    RecordingUnits recording(VLDynamicsUnitWrapper::dynamicsProcessorDescription());
    auto compressor = std::make_shared<VLCompressor>(source, 30, 5, 0.001, 0.05, 0);
    EXPECT_EQ(unitOf(*compressor)->writes, (Writes{{0, 30}, {1, 5}, {4, 0.001f}, {5, 0.05f}, {6, 0}}));
    // The setter would store 20 for this input, as the clamp table below shows, so 30 proves that
    // the initialiser bypasses the setter's range.
    EXPECT_DOUBLE_EQ(compressor->threshold(), 30);

    // Besides the threshold, the second argument, 5, leaves no trace either: the expected list has
    // no entry for id 0 or id 1.
    auto expander = std::make_shared<VLExpander>(source, -30, 5, 2, 2, 0.001, 0.05, 0, 0, 0, 0);
    // The threshold argument writes nothing; the unit keeps its own threshold.
    EXPECT_EQ(unitOf(*expander)->writes, (Writes{{2, 2}, {3, 2}, {4, 0.001f}, {5, 0.05f}, {6, 0}}));

    // This is the one node of the three whose initialiser writes the full run of ids from 0 to 6.
    auto processor = std::make_shared<VLDynamicsProcessor>(source, -20, 5, 2, 0, 0.001, 0.05, 0);
    EXPECT_EQ(unitOf(*processor)->writes,
              (Writes{{0, -20}, {1, 5}, {2, 2}, {3, 0}, {4, 0.001f}, {5, 0.05f}, {6, 0}}));
}

// One row of the clamp table. The accessors take the common base class, so that rows for three
// different node types fit in one vector.
struct ClampCase {
    const char* name;
    std::function<void(VLCrossfadeWrapper&, double)> set;
    std::function<double(const VLCrossfadeWrapper&)> get;
    AudioUnitParameterID id;
    // The value is what the test passes to the setter; stored is what both the getter and the unit
    // must show afterwards.
    double value, stored;
};

// Wraps typed member pointers in functions on the base class. The static_cast is unchecked, so a
// row must pair the node with its own Node type. Callers name Node explicitly, because a pointer
// to an inherited method would otherwise deduce the base that declares it.
template <class Node>
ClampCase clampCase(const char* name, void (Node::*set)(double), double (Node::*get)() const, AudioUnitParameterID id,
                    double value, double stored) {
    return {name, [set](VLCrossfadeWrapper& n, double v) { (static_cast<Node&>(n).*set)(v); },
            [get](const VLCrossfadeWrapper& n) { return (static_cast<const Node&>(n).*get)(); }, id, value, stored};
}

// The ranges differ although the parameter ids are shared: a threshold of -60 stays as it is on
// the processor, while the compressor stops at -40, and an attack of 0.0005 passes on the expander
// but rises to 0.001 on the processor.
TEST_F(VLDynamicsWrappersTest, TheThreeClampToTheirOwnRanges) {
    // Must come before the three nodes, since they obtain their units during construction.
    RecordingUnits recording(VLDynamicsUnitWrapper::dynamicsProcessorDescription());
    auto c = std::make_shared<VLCompressor>(source);
    auto e = std::make_shared<VLExpander>(source);
    auto d = std::make_shared<VLDynamicsProcessor>(source);
    using C = VLCompressor;
    using E = VLExpander;
    using D = VLDynamicsProcessor;
    const std::vector<std::pair<std::shared_ptr<VLCrossfadeWrapper>, ClampCase>> table{
        {c, clampCase<C>("compressor threshold above", &C::setThreshold, &C::threshold, 0, 30, 20)},
        {c, clampCase<C>("compressor threshold below", &C::setThreshold, &C::threshold, 0, -100, -40)},
        {c, clampCase<C>("compressor attack zero", &C::setAttackDuration, &C::attackDuration, 4, 0, 0.0001)},
        {c, clampCase<C>("compressor release long", &C::setReleaseDuration, &C::releaseDuration, 5, 10, 3)},
        {c, clampCase<C>("compressor head room", &C::setHeadRoom, &C::headRoom, 1, 0, 0.1)},
        {e, clampCase<E>("expander threshold inside", &E::setExpansionThreshold, &E::expansionThreshold, 3, -10, -10)},
        {e, clampCase<E>("expander threshold above", &E::setExpansionThreshold, &E::expansionThreshold, 3, 60, 0)},
        {e, clampCase<E>("expander threshold below", &E::setExpansionThreshold, &E::expansionThreshold, 3, -200, -120)},
        {e, clampCase<E>("expander attack", &E::setAttackDuration, &E::attackDuration, 4, 0.0005, 0.0005)},
        {e, clampCase<E>("expander ratio", &E::setExpansionRatio, &E::expansionRatio, 2, 80, 50)},
        {d, clampCase<D>("processor threshold", &D::setThreshold, &D::threshold, 0, -60, -60)},
        {d, clampCase<D>("processor expansion above", &D::setExpansionThreshold, &D::expansionThreshold, 3, 5, 0)},
        {d, clampCase<D>("processor expansion below", &D::setExpansionThreshold, &D::expansionThreshold, 3, -200, -120)},
        {d, clampCase<D>("processor attack", &D::setAttackDuration, &D::attackDuration, 4, 0.0005, 0.001)},
        {d, clampCase<D>("processor gain", &D::setMasterGain, &D::masterGain, 6, 50, 40)},
    };
    // Rows for the same node run one after another on the same object, so a row starts from what
    // the earlier ones left. This does no harm because each row sets its own parameter before
    // reading it.
    for (const auto& [node, k] : table) {
        k.set(*node, k.value);
        EXPECT_DOUBLE_EQ(k.get(*node), k.stored) << k.name;
        // Checking the unit as well as the getter catches a setter that stores the clamped value
        // but sends the raw one, for example 20 in the node and 30 in the unit.
        EXPECT_FLOAT_EQ(unitOf(*node)->last(k.id), static_cast<float>(k.stored)) << k.name;
    }
}

// No recording is opened here, because the point is the clamping done by the unit itself. The node
// goes on reporting its default of 2 while the unit holds 0, so the two values differ until a
// setter is called.
TEST_F(VLDynamicsWrappersTest, TheExpandersInitialThresholdReachesTheUnitWhichClampsIt) {
    auto expander = std::make_shared<VLExpander>(source);
    EXPECT_DOUBLE_EQ(expander->expansionThreshold(), 2.0);
    // Starting from 99 means that a read which leaves the variable untouched cannot pass as the
    // expected 0.
    AudioUnitParameterValue value = 99;
    AudioUnitGetParameter(expander->internalEffect()->audioUnit(), 3, kAudioUnitScope_Global, 0, &value);
    EXPECT_FLOAT_EQ(value, 0.0f);
}

// The log capture encloses the inner block, so it also covers whatever is logged while the node
// and the recording are torn down.
TEST_F(VLDynamicsWrappersTest, MetersReadTheUnitAndZeroWhenItDoesNotAnswer) {
    platform::CapturedLog log;
    {
        RecordingUnits recording(VLDynamicsUnitWrapper::dynamicsProcessorDescription());
        auto node = std::make_shared<VLCompressor>(source);
        // Id 2000 supplies the input meter and id 1000 the compression meter. Only the second is
        // made to fail, so the test sees a good and a bad read on the same node.
        unitOf(*node)->values[2000] = -12.5f;
        unitOf(*node)->failures[1000] = AUStatus::invalidParameter;
        EXPECT_DOUBLE_EQ(node->inputAmplitude(), -12.5);
        EXPECT_DOUBLE_EQ(node->compressionAmount(), 0.0);
        // The repeated read must still return 0 but add no log line, which the count of exactly 1
        // below confirms.
        EXPECT_DOUBLE_EQ(node->compressionAmount(), 0.0);
    }
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("kAudioUnitErr_InvalidParameter") != std::string::npos; }),
              1);
}

// The input is a constant 1.0, or 0 dB, so the expected level follows from the curve: -20 + 5 *
// tanh(20 / 5) is about -15.0 dB. As the input is at 0 dB, the compression amount and the output
// level are the same number.
TEST_F(VLDynamicsWrappersTest, TheCompressorCompressesInTheGraphAndItsMetersFollow) {
    auto loud = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(1.0f, 1.0f), true);
    auto node = std::make_shared<VLCompressor>(loud, -20, 5, 0.001, 0.05, 0);
    play(node->avAudioNode());
    // Lets the detector settle and keeps start-up work out of the allocation count that begins
    // next.
    render(4096);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(512);
    EXPECT_EQ(watch.allocations(), 0u);
    const double expected = -20 + 5 * std::tanh(20.0 / 5.0);
    EXPECT_NEAR(20 * std::log10(buffer->floatChannelData()[0][511]), expected, 0.01);
    EXPECT_NEAR(node->inputAmplitude(), 0.0, 0.01);
    EXPECT_NEAR(node->compressionAmount(), expected, 0.01);
    EXPECT_NEAR(node->outputAmplitude(), expected, 0.01);

    // Half the input beside the compression of the other half, which the wet branch feeds in.
    node->setDryWetMix(0.5);
    for (int i = 0; i < 12; ++i) render(4096); // the detector releases to the new level
    buffer = render(256);
    const double halfDb = 20 * std::log10(0.5);
    // Halving the input gives -6.02 dB, which the curve takes to about -15.04 dB, or 0.177 linear.
    // The mix scales the wet branch before the compressor and not after it, so the sum is 0.5 +
    // 0.177 = 0.677.
    const double wetDb = -20 + 5 * std::tanh((halfDb + 20) / 5.0);
    EXPECT_NEAR(buffer->floatChannelData()[0][255], 0.5 + std::pow(10.0, wetDb / 20), 1e-4);
}

TEST_F(VLDynamicsWrappersTest, DetachStopsAndRemovesEveryNode) {
    auto node = std::make_shared<VLDynamicsProcessor>(source);
    node->setDryWetMix(0.3);
    node->detach();
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(node->internalEffect()->engine(), nullptr);
    EXPECT_EQ(node->mixer()->avAudioNode()->engine(), nullptr);
    // Starting after detach brings back 0.3, which shows that detach went through the stop that
    // saves the mix, and that the node's controls still work outside an engine.
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.3);
}

} // namespace
