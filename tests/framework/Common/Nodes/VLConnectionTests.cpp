/*
 * Checks how sources are wired to destinations: which input bus a connection takes, when a new
 * connection adds to or replaces earlier ones, and what the connection operators return. Most
 * checks read the source's connection points back, and two also render offline to show that the
 * signal really arrives. The tests share the manager's engine through the fixture, and those that
 * render first make the last mixer the manager's output.
 */
#include "framework/Common/Internals/ManagerFixture.hpp"

#include "framework/Common/Nodes/VLConnectionOperators.hpp"
#include "framework/Common/Nodes/VLPlatformNode.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

using VLConnections = ManagerFixture;

namespace {

// Lists the buses of one destination that the source feeds, in the order the source reports its
// points. Nodes are matched by pointer, so callers pass the platform node itself; a source not
// connected to it gives an empty list.
std::vector<AVAudioNodeBus> busesInto(const std::shared_ptr<VLOutput>& source, const std::shared_ptr<AVAudioNode>& node) {
    std::vector<AVAudioNodeBus> buses;
    for (const auto& p : source->connectionPoints())
        if (p.node == node) buses.push_back(p.bus);
    return buses;
}

} // namespace

// The second connect finds bus 0 taken and moves on to bus 1, so the mixer adds the same constant
// twice: 0.25 + 0.25 = 0.5.
TEST_F(VLConnections, ConnectingTwiceToAMixerUsesTwoBusesAndTheSignalIsSummedTwice) {
    auto a = constantNode(0.25f);
    auto m = std::make_shared<VLMixer>();
    a->connect(m);
    a->connect(m);
    EXPECT_EQ(busesInto(a, m->avAudioNode()), (std::vector<AVAudioNodeBus>{0, 1}));
    VLManager::setOutput(m);
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[0][10], 0.5f);
}

// The output is set to c, which is already connected, so the single point left shows both that b
// was dropped and that c was not added again.
TEST_F(VLConnections, ConnectAddsDestinationsAndSetOutputReplacesThem) {
    auto a = constantNode(1);
    auto b = std::make_shared<VLMixer>(), c = std::make_shared<VLMixer>();
    a->connect(b);
    a->connect(c);
    EXPECT_EQ(a->connectionPoints().size(), 2u);
    a->setOutput(c);
    ASSERT_EQ(a->connectionPoints().size(), 1u);
    EXPECT_EQ(a->connectionPoints()[0].node, c->avAudioNode());
}

// Even after the connection the next input is still bus 0, unlike a mixer, where it would advance
// to a free bus.
TEST_F(VLConnections, ANonMixerDestinationIsFedOnBusZero) {
    auto a = constantNode(1);
    auto f = VLPlatformNode::of(std::make_shared<AVAudioNode>());
    a->connect(f);
    ASSERT_EQ(a->connectionPoints().size(), 1u);
    EXPECT_EQ(a->connectionPoints()[0].bus, 0u);
    EXPECT_EQ(f->nextInput()->bus, 0);
}

TEST_F(VLConnections, DisconnectingFromOneDestinationKeepsTheOthers) {
    auto a = constantNode(1);
    auto b = std::make_shared<VLMixer>(), c = std::make_shared<VLMixer>();
    a->connect(b);
    a->connect(c);
    a->disconnectOutput(b);
    ASSERT_EQ(a->connectionPoints().size(), 1u);
    EXPECT_EQ(a->connectionPoints()[0].node, c->avAudioNode());
    a->disconnectOutput(c);
    EXPECT_TRUE(a->connectionPoints().empty());
}

// A list of sources is connected one by one, so b sees that a holds bus 0 and gets bus 1.
TEST_F(VLConnections, ListFormsChooseBusesBeforeConnectingAndSourceListsConnectInTurn) {
    auto a = constantNode(1), b = constantNode(1);
    auto m = std::make_shared<VLMixer>();
    std::vector<std::shared_ptr<VLNode>> sources{a, b};
    sources >> m;
    EXPECT_EQ(busesInto(a, m->avAudioNode()), (std::vector<AVAudioNodeBus>{0}));
    EXPECT_EQ(busesInto(b, m->avAudioNode()), (std::vector<AVAudioNodeBus>{1}));

    // Here both entries pick their bus before either is connected, so both get bus 0 and collapse
    // into one point. Two separate connect calls would have taken buses 0 and 1.
    auto c = constantNode(1);
    auto fresh = std::make_shared<VLMixer>();
    c->connect(std::vector<std::shared_ptr<VLInput>>{fresh, fresh});
    const auto points = c->connectionPoints();
    ASSERT_EQ(points.size(), 1u) << "the same point twice is one connection in the engine";
    EXPECT_EQ(points[0].bus, 0u);
}

// Bus 3 is used although 0 to 2 are free, and the mixer then reports 4 inputs, buses 0 to 3. The
// operator returns the mixer rather than the bus, so a chain can go on from it.
TEST_F(VLConnections, ANamedInputBusIsUsedWhateverBusesAreFree) {
    auto a = constantNode(1);
    auto m = std::make_shared<VLMixer>();
    auto result = a >> m->input(3);
    EXPECT_EQ(result, std::static_pointer_cast<VLInput>(m));
    EXPECT_EQ(busesInto(a, m->avAudioNode()), (std::vector<AVAudioNodeBus>{3}));
    EXPECT_EQ(m->mixerAU()->numberOfInputs(), 4u);
}

// Each operator returns its right-hand node, which becomes the source of the next one. The volume
// of m1 halves the constant, 0.5 * 0.5 = 0.25, already at the first frame.
TEST_F(VLConnections, ChainsConnectEachStageToTheNext) {
    auto a = constantNode(0.5f);
    auto m1 = std::make_shared<VLMixer>(), m2 = std::make_shared<VLMixer>();
    m1->setVolume(0.5);
    auto last = a >> m1 >> m2;
    EXPECT_EQ(last, m2);
    VLManager::setOutput(m2);
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[1][0], 0.25f);
}

// On the right-hand side a platform node comes back in a wrapper around the same object, so the
// raw pointer still finds the connection.
TEST_F(VLConnections, PlatformNodesStandOnEitherSide) {
    auto platformSource = std::make_shared<ConstantNode>(0.125f);
    auto m = std::make_shared<VLMixer>();
    platformSource >> m;
    EXPECT_EQ(platformSource->engine(), VLManager::engine()) << "connecting attaches the source";
    auto platformMixer = std::make_shared<AVAudioMixerNode>();
    auto wrapped = m >> std::static_pointer_cast<AVAudioNode>(platformMixer);
    EXPECT_EQ(wrapped->node(), platformMixer);
    EXPECT_EQ(busesInto(m, platformMixer), (std::vector<AVAudioNodeBus>{0}));
}

// The engine is checked only after the write: even an empty list of points attaches the source.
TEST_F(VLConnections, ANeverAttachedSourceHasNoPointsAndWritingNoneConnectsNothing) {
    auto a = constantNode(1, false);
    EXPECT_TRUE(a->connectionPoints().empty());
    a->setConnectionPoints({});
    EXPECT_TRUE(a->connectionPoints().empty());
    EXPECT_EQ(a->outputNode()->engine(), VLManager::engine()) << "the write attaches the source";
}

// The second point names bus 2 outright and is appended after the first, so it is found at index
// 1.
TEST_F(VLConnections, AddConnectionPointKeepsTheSourcesEarlierConnection) {
    auto a = std::make_shared<VLNode>(std::make_shared<ConstantNode>(1.0f), true);
    auto b = std::make_shared<VLMixer>(), c = std::make_shared<VLMixer>();
    a->addConnectionPoint(b, 0);
    a->addConnectionPoint(c, 2);
    ASSERT_EQ(a->connectionPoints().size(), 2u);
    EXPECT_EQ(a->connectionPoints()[1], AVAudioConnectionPoint(c->avAudioNode(), 2));
}
