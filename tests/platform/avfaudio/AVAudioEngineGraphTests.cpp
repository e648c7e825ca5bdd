/*
 * Checks the engine's record of nodes and connections; no engine is started here and nothing is
 * rendered. Edits go through attach, connect, disconnect and detach, and are then read back from
 * either end with outputConnectionPoints and inputConnectionPoint, which must agree. An input bus
 * has at most one source, while an output bus may feed a list of destinations that a later connect
 * on that bus replaces. Both nodes must already be attached to the same engine when they are
 * connected.
 */
#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/foundation/NSException.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace {

// Each test gets its own engine, and the helpers return nodes that are already attached, because
// connect throws for a node its engine does not hold.
struct Graph {
    std::shared_ptr<AVAudioEngine> engine = std::make_shared<AVAudioEngine>();
    std::shared_ptr<AVAudioNode> node() {
        auto n = std::make_shared<AVAudioNode>();
        engine->attach(n);
        return n;
    }
    std::shared_ptr<AVAudioMixerNode> mixer() {
        auto m = std::make_shared<AVAudioMixerNode>();
        engine->attach(m);
        return m;
    }
};

} // namespace

TEST(AVAudioEngineGraph, AttachAndDetachSetTheNodesEngine) {
    Graph g;
    auto n = std::make_shared<AVAudioNode>();
    EXPECT_EQ(n->engine(), nullptr);
    g.engine->attach(n);
    EXPECT_EQ(n->engine(), g.engine);
    g.engine->attach(n); // attaching twice keeps one entry
    EXPECT_EQ(g.engine->attachedNodes().size(), 1u);
    g.engine->detach(n);
    EXPECT_EQ(n->engine(), nullptr);
    EXPECT_TRUE(g.engine->attachedNodes().empty());
}

TEST(AVAudioEngineGraph, ANodeOfAnotherEngineCannotBeAttachedOrConnected) {
    Graph a, b;
    auto n = a.node();
    EXPECT_THROW(b.engine->attach(n), NSException);
    auto m = b.node();
    // The source belongs to the other engine here; in the last check the destination belongs to
    // none. Either end alone is enough to make connect throw.
    EXPECT_THROW(b.engine->connect(n, m, std::nullopt), NSException);
    auto loose = std::make_shared<AVAudioNode>();
    EXPECT_THROW(b.engine->connect(m, loose, std::nullopt), NSException);
}

TEST(AVAudioEngineGraph, DetachingDropsEveryConnectionOfTheNode) {
    Graph g;
    auto a = g.node(), b = g.node(), c = g.node();
    g.engine->connect(a, b, std::nullopt);
    g.engine->connect(b, c, std::nullopt);
    // Removing the middle of a -> b -> c must clear the record on both neighbours. They stay
    // attached, but are not joined to each other.
    g.engine->detach(b);
    EXPECT_TRUE(g.engine->outputConnectionPoints(a, 0).empty());
    EXPECT_FALSE(g.engine->inputConnectionPoint(c, 0).has_value());
}

TEST(AVAudioEngineGraph, BusToBusConnectionBreaksTheEarlierConnectionsOfBothEnds) {
    Graph g;
    auto a = g.node(), b = g.node(), c = g.node();
    auto m = g.mixer();
    g.engine->connect(a, m, 0, 0, std::nullopt);
    g.engine->connect(a, m, 0, 1, std::nullopt); // the source's earlier connection goes
    EXPECT_FALSE(g.engine->inputConnectionPoint(m, 0).has_value());
    ASSERT_TRUE(g.engine->inputConnectionPoint(m, 1).has_value());
    g.engine->connect(b, m, 0, 1, std::nullopt); // the destination bus's earlier source goes
    // Bus 1 was the only connection a had left, so losing it to b leaves a with no destination at
    // all.
    EXPECT_TRUE(g.engine->outputConnectionPoints(a, 0).empty());
    EXPECT_EQ(g.engine->inputConnectionPoint(m, 1)->node, b);
    // This connects into b's input bus, which is separate from its output bus, so b's connection
    // to the mixer must survive.
    g.engine->connect(c, b, std::nullopt);
    EXPECT_EQ(g.engine->outputConnectionPoints(b, 0).size(), 1u);
}

TEST(AVAudioEngineGraph, ConnectionPointListsFanOutInTheOrderWritten) {
    Graph g;
    auto src = g.node(), x = g.node(), y = g.node(), other = g.node();
    auto m = g.mixer();
    g.engine->connect(other, y, std::nullopt);
    // The entry with a null node is skipped, so four entries give three points, in the order x, m,
    // y. Input bus 0 of y is already taken by other, which must lose it.
    g.engine->connect(src, {{x, 0}, {nullptr, 4}, {m, 3}, {y, 0}}, 0, std::nullopt);
    const auto points = g.engine->outputConnectionPoints(src, 0);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], AVAudioConnectionPoint(x, 0));
    EXPECT_EQ(points[1], AVAudioConnectionPoint(m, 3));
    EXPECT_EQ(points[2], AVAudioConnectionPoint(y, 0));
    EXPECT_TRUE(g.engine->outputConnectionPoints(other, 0).empty()) << "y's earlier source is replaced";
    // Writing a shorter list replaces the whole set.
    g.engine->connect(src, {{y, 0}}, 0, std::nullopt);
    EXPECT_EQ(g.engine->outputConnectionPoints(src, 0).size(), 1u);
    // An empty list is a valid request and leaves the output bus with no destinations.
    g.engine->connect(src, std::vector<AVAudioConnectionPoint>{}, 0, std::nullopt);
    EXPECT_TRUE(g.engine->outputConnectionPoints(src, 0).empty());
}

TEST(AVAudioEngineGraph, MixerInputsGrowAndNextAvailableBusIsTheLowestFreeOne) {
    Graph g;
    auto m = g.mixer();
    EXPECT_EQ(m->numberOfInputs(), 1u);
    EXPECT_EQ(m->nextAvailableInputBus(), 0u);
    auto a = g.node(), b = g.node();
    // Connecting to bus 4 grows the mixer from one input to five, buses 0 to 4. The four skipped
    // buses are free, so the next available one is still 0.
    g.engine->connect(a, m, 0, 4, std::nullopt);
    EXPECT_EQ(m->numberOfInputs(), 5u);
    EXPECT_EQ(m->nextAvailableInputBus(), 0u);
    g.engine->connect(b, m, 0, 0, std::nullopt);
    EXPECT_EQ(m->nextAvailableInputBus(), 1u);
    // Freeing bus 0 makes it the lowest free one again, ahead of bus 2 and bus 3, which were never
    // used.
    g.engine->disconnectNodeInput(m, 0);
    EXPECT_EQ(m->nextAvailableInputBus(), 0u);
    EXPECT_EQ(m->numberOfInputs(), 5u) << "buses once grown stay";
}

TEST(AVAudioEngineGraph, DisconnectCallsRemoveOnlyWhatTheyName) {
    Graph g;
    auto a = g.node(), b = g.node();
    auto m = g.mixer();
    g.engine->connect(a, m, 0, 0, std::nullopt);
    g.engine->connect(b, m, 0, 1, std::nullopt);
    // Three forms are tried in turn: one input bus, the output side of a node, and all inputs of a
    // node. After each of the first two, the neighbouring connection must still be there.
    g.engine->disconnectNodeInput(m, 1);
    EXPECT_TRUE(g.engine->inputConnectionPoint(m, 0).has_value());
    EXPECT_FALSE(g.engine->inputConnectionPoint(m, 1).has_value());
    g.engine->connect(b, m, 0, 1, std::nullopt);
    g.engine->disconnectNodeOutput(a);
    EXPECT_FALSE(g.engine->inputConnectionPoint(m, 0).has_value());
    EXPECT_TRUE(g.engine->inputConnectionPoint(m, 1).has_value());
    g.engine->disconnectNodeInput(m);
    EXPECT_TRUE(g.engine->outputConnectionPoints(b, 0).empty());
}

TEST(AVAudioEngineGraph, ConnectionFormatsAreReportedOnBothEnds) {
    Graph g;
    auto a = g.node(), b = g.node();
    // The format belongs to the connection, so the source's output bus and the destination's input
    // bus report the same one. A node that was never connected reports none.
    g.engine->connect(a, b, mono(48000));
    EXPECT_EQ(a->outputFormatForBus(0), mono(48000));
    EXPECT_EQ(b->inputFormatForBus(0), mono(48000));
    auto c = std::make_shared<AVAudioNode>();
    EXPECT_FALSE(c->inputFormatForBus(0).has_value());
}

TEST(AVAudioEngineGraph, MixerVolumeAndPanAreClamped) {
    // Volume is limited only from below, so 3.0 stays, while pan is held within -1 to 1.
    // Not-a-number needs its own handling because it compares false with both limits and would
    // slip through a plain clamp; it must become 0.
    struct Case {
        const char* name;
        float volume, pan, expectedVolume, expectedPan;
    } cases[] = {
        {"in range", 0.5f, 0.25f, 0.5f, 0.25f},
        {"negative volume, pan past right", -0.5f, 1.7f, 0.0f, 1.0f},
        {"loud volume, pan past left", 3.0f, -3.0f, 3.0f, -1.0f},
        {"not-a-number values", NAN, NAN, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // The mixer is attached to no engine: setting and reading these values does not need one.
        AVAudioMixerNode m;
        m.setOutputVolume(c.volume);
        m.setPan(c.pan);
        EXPECT_EQ(m.outputVolume(), c.expectedVolume) << c.name;
        EXPECT_EQ(m.pan(), c.expectedPan) << c.name;
    }
}
