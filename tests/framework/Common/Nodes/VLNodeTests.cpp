/*
 * Checks the node base classes: which platform node they expose, when it joins and leaves the
 * shared engine, and what subclasses inherit. A flag given at construction decides whether the
 * platform node is attached. Two small subclasses make the inherited code observable: a switch for
 * the start and stop helpers, and a recorder for the path from note number through the tuning
 * table to the play call that takes a frequency.
 */
#include "framework/Common/Internals/ManagerFixture.hpp"

#include "framework/Common/Nodes/VLPeriodicFunction.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

using VLNodeBase = ManagerFixture;

TEST_F(VLNodeBase, UnitAndNodeAccessorsFollowTheConstructor) {
    auto unit = std::make_shared<AVAudioNode>();
    auto withUnit = VLNode::withAvAudioUnit(unit, true);
    EXPECT_EQ(withUnit->avAudioUnitOrNode(), unit);
    EXPECT_EQ(withUnit->outputNode(), unit);
    EXPECT_EQ(unit->engine(), VLManager::engine());

    auto plain = std::make_shared<AVAudioNode>();
    VLNode detached(plain, false);
    EXPECT_EQ(detached.outputNode(), plain);
    EXPECT_EQ(plain->engine(), nullptr);

    VLNode placeholder;
    EXPECT_EQ(placeholder.avAudioUnit(), nullptr);
    EXPECT_EQ(placeholder.avAudioNode()->engine(), nullptr);
    placeholder.detach(); // nothing to detach
}

TEST_F(VLNodeBase, DetachAndDisconnectRemoveThePlatformNodeButDestructionDoesNot) {
    auto platform = std::make_shared<AVAudioNode>();
    {
        VLNode node(platform, true);
    }
    EXPECT_EQ(platform->engine(), VLManager::engine()) << "destroying a node detaches nothing";
    // Passing false attaches nothing, but the platform node is still in the engine from the first
    // wrapper, so disconnect has something to remove.
    VLNode again(platform, false);
    again.disconnect();
    EXPECT_EQ(platform->engine(), nullptr);

    auto x = std::make_shared<AVAudioNode>(), loose = std::make_shared<AVAudioNode>();
    VLManager::engine()->attach(x);
    // loose was never attached; naming it in the list must not keep x from being removed.
    again.disconnect({x, loose});
    EXPECT_EQ(x->engine(), nullptr);
}

namespace {
class Switch : public VLToggleable {
public:
    bool on = false;
    bool isStarted() const override { return on; }
    void start() override { on = true; }
    void stop() override { on = false; }
};
} // namespace

TEST_F(VLNodeBase, ToggleableHelpersFollowIsStarted) {
    Switch s;
    for (bool playing : {true, false, true}) {
        if (playing) s.play();
        else s.bypass();
        EXPECT_EQ(s.isStarted(), playing);
        EXPECT_EQ(s.isPlaying(), playing);
        EXPECT_EQ(s.isStopped(), !playing);
        EXPECT_EQ(s.isBypassed(), s.isStopped());
    }
}

TEST_F(VLNodeBase, APeriodicFunctionConnectsToAMixerLikeAnyNode) {
    auto f = VLPeriodicFunction::createWithFrequency(4.0, [] {});
    EXPECT_EQ(f->duration(), 0.25);
    // A negative frequency gives no usable period, so the duration falls back to one second.
    EXPECT_EQ(VLPeriodicFunction::createWithFrequency(-2, [] {})->duration(), 1.0);
    auto m = std::make_shared<VLMixer>();
    f->connect(m, 0);
    EXPECT_EQ(f->outputNode()->engine(), VLManager::engine());
    EXPECT_TRUE(VLManager::engine()->inputConnectionPoint(m->avAudioNode(), 0).has_value());
}

#include "framework/Common/Internals/VLTuningTable.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

namespace {
class HeardNotes : public VLPolyphonicNode {
public:
    using VLPolyphonicNode::play;
    // The inherited overload that takes a channel and an adjustment looks up the frequency and
    // ends here. Without the using declaration this override would hide it from callers.
    void play(std::uint8_t noteNumber, std::uint8_t, double frequency, std::uint8_t) override {
        lastNote = noteNumber;
        lastFrequency = frequency;
    }
    int lastNote = -1;
    double lastFrequency = 0;
};
} // namespace

TEST_F(VLNodeBase, NoteNumbersBecomeFrequenciesThroughTheTuningTable) {
    HeardNotes node;
    // The double in last place selects the inherited overload. The adjustment does not change the
    // result: note 69 stays at 440 Hz for all three values.
    for (double adjustment : {0.0, 0.5, -7.0}) {
        node.play(69, 100, 1, adjustment);
        EXPECT_NEAR(node.lastFrequency, 440.0, 1e-9) << adjustment;
    }
    node.play(60, 100, 1, 0.0);
    EXPECT_NEAR(node.lastFrequency, 261.6255653006, 1e-9);
    // Cleared so that an unchanged -1 shows the override was not reached for note 200.
    node.lastNote = -1;
    node.play(200, 100, 1, 0.0);
    EXPECT_EQ(node.lastNote, -1) << "a note past the table is ignored";

    auto table = std::make_shared<VLTuningTable>();
    table->setFrequency(123.0, 69);
    // The tuning table is static, shared by the polyphonic nodes, so the old one must be put back
    // or later tests in the process would get 123 Hz for note 69.
    auto previous = VLPolyphonicNode::tuningTable();
    VLPolyphonicNode::setTuningTable(table);
    node.play(69, 100, 1, 0.0);
    EXPECT_EQ(node.lastFrequency, 123.0);
    VLPolyphonicNode::setTuningTable(previous);
}

// Unlike a plain VLNode, the polyphonic node takes its platform node out of the engine when
// destroyed.
TEST_F(VLNodeBase, TheBasePolyphonicNodeOnlyLogsAndDetachesWhenDestroyed) {
    auto platform = std::make_shared<AVAudioNode>();
    {
        VLPolyphonicNode node(platform, true);
        node.play(60, 100, 261.6, 0);
        node.stop(60);
    }
    EXPECT_TRUE(logged("Playing note: 60, velocity: 100, frequency: 261.6, channel: 0, override in subclass"));
    EXPECT_TRUE(logged("Stopping note 60, override in subclass"));
    EXPECT_EQ(platform->engine(), nullptr);
}
