/*
 * Runs the balancer as a node in a rendering engine graph and checks what is heard, how the
 * comparator is wired and when the audio unit refuses to allocate. The fixture supplies the
 * source, which delivers 1.0 on the left and 0.5 on the right, and each test adds its own
 * comparator. Creating the balancer makes both connections, so a test only has to play its output
 * node before rendering.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancer.hpp"

#include "support/NodeGraph.hpp"
#include "framework/Common/Internals/AUComponent.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using BalancerGraph = testkit::NodeGraph;

// Mean square over the half-open range from `from` to `to`, which must not be empty.
double power(const float* x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum / (to - from);
}

TEST_F(BalancerGraph, OutputPowerSettlesOnTheComparatorPowerAndTheComparatorIsNotHeard)
{
    auto comparator = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.2f, 0.2f), true);
    auto balancer = VLBalancer::create(source, comparator);
    ASSERT_NE(balancer->internalAU(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLBalancer::ComponentDescription())->name, "Local VLBalancer");
    EXPECT_EQ(VLBalancer::ComponentDescription().componentType, platform::fourCharCode("aumx"));
    play(balancer->outputNode());
    std::shared_ptr<AVAudioPCMBuffer> out;
    // Only the last block is kept, after the follower has had seven blocks to settle.
    for (int i = 0; i < 8; ++i) out = render(4096); // about 0.75 s
    // One follower serves both channels: their mean power follows the comparator's, and the
    // pair keeps its balance (left twice the right).
    const double left = power(out->floatChannelData()[0], 0, 4096);
    const double right = power(out->floatChannelData()[1], 0, 4096);
    // The input powers 1 and 0.25 average 0.625, so the squared gain is 0.04 / 0.625 = 0.064,
    // giving 0.064 left and 0.016 right. Had the comparator's 0.2 been mixed in, the ratio would
    // fall to about 1.9.
    EXPECT_NEAR((left + right) / 2, 0.04, 0.002);
    EXPECT_NEAR(left / right, 4.0, 0.01);
}

TEST_F(BalancerGraph, StoppedBalancerPassesTheSignalAndIgnoresTheComparator)
{
    auto comparator = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.9f, 0.9f), true);
    auto balancer = VLBalancer::create(source, comparator);
    balancer->stop();
    EXPECT_FALSE(balancer->isStarted());
    play(balancer->outputNode());
    auto out = render(512);
    // Exact equality shows that no gain touches the samples, although the comparator's 0.9 would
    // call for one.
    EXPECT_EQ(out->floatChannelData()[0][300], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][300], 0.5f);
}

TEST_F(BalancerGraph, ComparatorAlreadyConnectedElsewhereStaysConnectedThere)
{
    auto comparator = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.3f, 0.3f), true);
    auto other = std::make_shared<AVAudioMixerNode>();
    engine->attach(other);
    engine->connect(comparator->outputNode(), other, format());
    auto balancer = VLBalancer::create(source, comparator);
    // The earlier connection has to survive and come first. The balancer adds a second one from
    // the same output, into its input bus 1.
    const auto points = engine->outputConnectionPoints(comparator->outputNode(), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].node, other);
    EXPECT_EQ(points[1].node, balancer->avAudioNode());
    EXPECT_EQ(points[1].bus, 1u);
}

TEST_F(BalancerGraph, AllocationWithAnOutputChannelCountOtherThanTheSignalsFails)
{
    auto made = AUAudioUnit::make<VLBalancerAudioUnit>(mixerComponentDescription("blnc"), {});
    ASSERT_TRUE(made.has_value());
    auto unit = *made;
    // The bus accepts the mono format by itself; the clash with the signal's channel count
    // surfaces only on allocation, which must leave the unit unallocated.
    ASSERT_TRUE((*unit->outputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(44100, 1)).has_value());
    auto allocated = unit->allocateRenderResources();
    ASSERT_FALSE(allocated.has_value());
    EXPECT_EQ(allocated.error().code, -10875);
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

} // namespace
