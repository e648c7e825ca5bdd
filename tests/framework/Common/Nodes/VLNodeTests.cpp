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
    VLNode again(platform, false);
    again.disconnect();
    EXPECT_EQ(platform->engine(), nullptr);

    auto x = std::make_shared<AVAudioNode>(), loose = std::make_shared<AVAudioNode>();
    VLManager::engine()->attach(x);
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
    auto f = std::make_shared<VLPeriodicFunction>(4.0);
    EXPECT_EQ(f->frequency(), 4.0);
    EXPECT_EQ(VLPeriodicFunction(-2).frequency(), 1.0);
    auto m = std::make_shared<VLMixer>();
    f->connect(m, 0);
    EXPECT_EQ(f->outputNode()->engine(), VLManager::engine());
    EXPECT_TRUE(VLManager::engine()->inputConnectionPoint(m->avAudioNode(), 0).has_value());
}
