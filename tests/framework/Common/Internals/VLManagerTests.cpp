/*
 * Exercises VLManager's shared engine, from choosing an output through start, stop, shutdown and
 * the restart handlers to the wiring of single nodes. Setting an output decides the final mixer,
 * which feeds the engine's output node, and start() activates the audio session before it runs the
 * engine. The cases judge the result by the engine's connections, the session's state and recorded
 * calls, the log and posted notifications. Both suite names are aliases of ManagerFixture, so all
 * cases get the same set-up.
 */
#include "ManagerFixture.hpp"

#include "framework/Common/Nodes/VLPeriodicFunction.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioUnitSampler.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "support/Waiting.hpp"

#include <thread>

using VLManagerFacade = ManagerFixture;

namespace {

// Gives the node connected to bus 0 of the engine's output node. An unconnected bus gives null, so
// a comparison fails cleanly where reading the absent point would crash.
std::shared_ptr<AVAudioNode> outputFeed() {
    auto engine = VLManager::engine();
    auto point = engine->inputConnectionPoint(engine->outputNode(), 0);
    return point ? point->node : nullptr;
}

// Counts posts of a notification name on the default centre while it lives.
struct NotificationCounter {
    explicit NotificationCounter(const std::string& name) {
        // The callback keeps this object's address, so a counter must not be copied or moved. The
        // destructor removes the observer, since a later post would otherwise write into a dead
        // object.
        token = NotificationCenter::defaultCenter()->addObserver(name, [this](const Notification& n) {
            ++count;
            last = n;
        });
    }
    ~NotificationCounter() { NotificationCenter::defaultCenter()->removeObserver(token); }
    NotificationCenter::ObserverToken token;
    int count = 0;
    Notification last;
};

} // namespace

TEST_F(VLManagerFacade, AMixerOutputBecomesTheFinalMixerItself) {
    auto mixer = std::make_shared<VLMixer>();
    VLManager::setOutput(mixer);
    EXPECT_EQ(VLManager::finalMixer(), mixer);
    EXPECT_EQ(outputFeed(), mixer->avAudioNode());
}

TEST_F(VLManagerFacade, AnOutputThatIsNotAMixerGetsANewMixerAndKeepsItsOtherConnections) {
    auto node = constantNode(0.5f);
    auto elsewhere = std::make_shared<VLMixer>();
    node->connect(elsewhere);
    VLManager::setOutput(node);
    auto final = VLManager::finalMixer();
    ASSERT_TRUE(final);
    EXPECT_EQ(outputFeed(), final->avAudioNode());
    // One connection leads to the other mixer and one to the new final mixer, so setOutput() added
    // to the node's connections and replaced none.
    EXPECT_EQ(node->connectionPoints().size(), 2u);
    // The other mixer doesn't reach the output node, so the constant arrives once and at its full
    // value.
    EXPECT_FLOAT_EQ(renderOffline()->floatChannelData()[0][0], 0.5f);
}

TEST_F(VLManagerFacade, AnAbsentOutputStillGivesAnEmptyFinalMixerOnTheOutputNode) {
    VLManager::setOutput(nullptr);
    ASSERT_TRUE(VLManager::finalMixer());
    EXPECT_EQ(outputFeed(), VLManager::finalMixer()->avAudioNode());
    // The mixer is wired to the output node but has no input of its own.
    EXPECT_FALSE(VLManager::engine()->inputConnectionPoint(VLManager::finalMixer()->avAudioNode(), 0));
}

TEST_F(VLManagerFacade, PendingNodesWaitForTheFirstFinalMixerAndJoinItInOrder) {
    auto a = constantNode(0.25f), b = constantNode(0.5f);
    VLManager::setInternalConnections({a, b});
    // A null mixer can't take the nodes, so they stay in the list. The first real mixer takes them
    // and empties it.
    VLManager::setFinalMixer(nullptr);
    EXPECT_EQ(VLManager::internalConnections().size(), 2u);
    auto mixer = std::make_shared<VLMixer>();
    VLManager::setFinalMixer(mixer);
    EXPECT_TRUE(VLManager::internalConnections().empty());
    auto engine = VLManager::engine();
    // The list order decides the bus: the first node lands on bus 0, the second on bus 1.
    EXPECT_EQ(engine->inputConnectionPoint(mixer->avAudioNode(), 0)->node, a->outputNode());
    EXPECT_EQ(engine->inputConnectionPoint(mixer->avAudioNode(), 1)->node, b->outputNode());
}

TEST_F(VLManagerFacade, StartPreparesActivatesRegistersOnceAndPostsWhenAsked) {
    // Set before start(), which posts only while notifications are enabled.
    VLSettings::setNotificationsEnabled(true);
    NotificationCounter started(VLEngineStarted);
    auto center = NotificationCenter::defaultCenter();
    // Taken after the counter above has registered its own observer, so the difference holds only
    // what start() adds.
    const std::size_t before = center->observerCount();
    ASSERT_TRUE(VLManager::start());
    ASSERT_TRUE(VLManager::start());
    EXPECT_EQ(center->observerCount(), before + 2) << "each observer is registered once";
    EXPECT_TRUE(logged("No output node has been set yet, no processing will happen."));
    EXPECT_TRUE(VLManager::engine()->isRunning());
    EXPECT_TRUE(VLManager::shouldBeRunning());
    EXPECT_TRUE(AVAudioSession::sharedInstance()->isActive());
    // Every successful start posts, although the second one registers no further observers.
    EXPECT_EQ(started.count, 2);
    EXPECT_EQ(std::string(VLEngineStarted), std::string(kVeloraReverseDomainPrefix) + ".engineStarted");

    ASSERT_TRUE(VLManager::stop());
    EXPECT_FALSE(VLManager::engine()->isRunning());
    EXPECT_FALSE(VLManager::shouldBeRunning());
    // Stopping removes both observers again. The counter's own is part of the baseline and
    // remains.
    EXPECT_EQ(center->observerCount(), before);
    EXPECT_FALSE(AVAudioSession::sharedInstance()->isActive());
}

TEST_F(VLManagerFacade, SessionSwitchesKeepTheFacadeAwayFromTheSession) {
    VLSettings::setDisableAVAudioSessionCategoryManagement(true);
    VLSettings::setDisableAudioSessionDeactivationOnStop(true);
    auto session = AVAudioSession::sharedInstance();
    // Drops what was recorded up to here, so the empty lists below speak only for this case.
    session->clearCalls();
    // Choosing an output also sets the session category, so it has to be covered by the switches
    // as well as start() and stop().
    VLManager::setOutput(std::make_shared<VLMixer>());
    ASSERT_TRUE(VLManager::start());
    ASSERT_TRUE(VLManager::stop());
    EXPECT_TRUE(session->calls(AVAudioSession::Call::setCategory).empty());
    EXPECT_TRUE(session->calls(AVAudioSession::Call::setActive).empty());
}

TEST_F(VLManagerFacade, AFailingActivationEndsStartBeforeTheEngineRuns) {
    // start() hands back the session's own error. The flag for running stays false too, so a later
    // route change has no reason to start the engine.
    AVAudioSession::sharedInstance()->failCalls(AVAudioSession::Call::setActive, Error::withDescription("s", 7, "no"));
    auto result = VLManager::start();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, 7);
    EXPECT_FALSE(VLManager::engine()->isRunning());
    EXPECT_FALSE(VLManager::shouldBeRunning());
}

TEST_F(VLManagerFacade, StartWithPeriodicFunctionsNeedsAFinalMixer) {
    auto f = VLPeriodicFunction::create(1.0, [] {});
    // Without a final mixer the call still reports success. It only writes a log line and leaves
    // the engine stopped.
    ASSERT_TRUE(VLManager::startWithPeriodicFunctions({f}));
    EXPECT_TRUE(logged("No output has been assigned yet."));
    EXPECT_FALSE(VLManager::engine()->isRunning());

    // Even an absent output creates an empty final mixer, which is enough for the functions to be
    // connected, the first one on bus 0.
    VLManager::setOutput(nullptr);
    ASSERT_TRUE(VLManager::startWithPeriodicFunctions({f}));
    EXPECT_TRUE(VLManager::engine()->isRunning());
    EXPECT_EQ(VLManager::engine()->inputConnectionPoint(VLManager::finalMixer()->avAudioNode(), 0)->node,
              f->outputNode());
}

TEST_F(VLManagerFacade, ShutdownLeavesANewEngineWithOnlyAnEmptyFinalMixer) {
    // This reference keeps the engine alive after shutdown() has let go of it, so its state can
    // still be read at the end.
    auto old = VLManager::engine();
    VLManager::setOutput(constantNode(1));
    ASSERT_TRUE(VLManager::start());
    ASSERT_TRUE(VLManager::shutdown());
    EXPECT_NE(VLManager::engine(), old);
    EXPECT_EQ(VLManager::output(), nullptr);
    ASSERT_TRUE(VLManager::finalMixer());
    // The new mixer must belong to the new engine. One left over from the old engine would not be
    // heard.
    EXPECT_EQ(VLManager::finalMixer()->avAudioNode()->engine(), VLManager::engine());
    EXPECT_EQ(outputFeed(), VLManager::finalMixer()->avAudioNode());
    EXPECT_FALSE(VLManager::shouldBeRunning());
    EXPECT_TRUE(old->isRunning()) << "the old engine is released, not stopped";
    // VLManager no longer refers to this engine, so the test has to stop it.
    old->stop();
}

TEST_F(VLManagerFacade, RouteChangesRestartOnlyAStoppedEngineThatShouldRun) {
    VLSettings::setNotificationsEnabled(true);
    NotificationCounter restarted(VLEngineRestartedAfterRouteChange);
    // The user info travels with the change and must turn up again in the restart notification,
    // which the last check reads.
    Notification change{AVAudioSessionRouteChangeNotification, {}, {{"reason", std::string("test")}}};

    VLManager::restartEngineAfterRouteChange(change); // should not run: nothing
    EXPECT_FALSE(VLManager::engine()->isRunning());

    ASSERT_TRUE(VLManager::start());
    VLManager::restartEngineAfterRouteChange(change); // still running: nothing
    EXPECT_EQ(restarted.count, 0);

    // Stopping the engine directly leaves the wish to run in place, as when the system halts it.
    // VLManager::stop() would clear that wish and nothing would restart.
    VLManager::engine()->stop();
    UIApplication::shared().setApplicationState(UIApplication::State::background);
    VLManager::restartEngineAfterRouteChange(change);
    EXPECT_FALSE(VLManager::engine()->isRunning());
    EXPECT_TRUE(logged("engine not restarted after route change since app was not active"));
    // The application object is shared, so its state is put back here, both for the next step and
    // for later tests.
    UIApplication::shared().setApplicationState(UIApplication::State::active);

    // Now every condition holds: the engine should run, is stopped, and the app is active.
    VLManager::restartEngineAfterRouteChange(change);
    EXPECT_TRUE(VLManager::engine()->isRunning());
    ASSERT_EQ(restarted.count, 1);
    ASSERT_TRUE(restarted.last.userInfoValue<std::string>("reason"));
    EXPECT_EQ(*restarted.last.userInfoValue<std::string>("reason"), "test");
}

TEST_F(VLManagerFacade, ConfigurationChangesOfAnotherEngineAreIgnored) {
    VLSettings::setNotificationsEnabled(true);
    NotificationCounter restarted(VLEngineRestartedAfterConfigurationChange);
    ASSERT_TRUE(VLManager::start());
    VLManager::engine()->stop();
    // The notification's object says whose configuration changed. This engine is not the one
    // VLManager holds, so the first call must do nothing and the second must restart.
    auto other = std::make_shared<AVAudioEngine>();
    VLManager::restartEngineAfterConfigurationChange(
        Notification{AVAudioEngineConfigurationChangeNotification, other, {}});
    EXPECT_FALSE(VLManager::engine()->isRunning());
    VLManager::restartEngineAfterConfigurationChange(
        Notification{AVAudioEngineConfigurationChangeNotification, VLManager::engine(), {}});
    EXPECT_TRUE(VLManager::engine()->isRunning());
    EXPECT_EQ(restarted.count, 1);
}

TEST_F(VLManagerFacade, HandlersCalledOffTheMainThreadRunOnTheMainQueue) {
    ASSERT_TRUE(VLManager::start());
    VLManager::engine()->stop();
    // Joining proves only that the handler has returned. Its work is queued for the main thread,
    // which has not run its loop yet.
    std::thread([] {
        VLManager::restartEngineAfterRouteChange(Notification{AVAudioSessionRouteChangeNotification, {}, {}});
    }).join();
    EXPECT_FALSE(VLManager::engine()->isRunning()) << "nothing runs until the main loop is pumped";
    // Pumping the loop lets the queued restart run. The time limit keeps a lost restart from
    // hanging the test.
    EXPECT_TRUE(RunLoop::main().runUntil([] { return VLManager::engine()->isRunning(); }, testkit::kHungTestSeconds));
}

TEST_F(VLManagerFacade, WithInputEnabledEveryEngineReadMakesSureOfTheInputNode) {
    // Comes before the engine is read, because the read itself is what makes sure of the input
    // node.
    VLSettings::setAudioInputEnabled(true);
    auto engine = VLManager::engine();
    EXPECT_TRUE(engine->inputNode());
    EXPECT_GT(VLManager::deviceSampleRate(), 0);
}

TEST_F(VLManagerFacade, TheMIDIObjectIsCreatedOnceForTheProcess) {
    auto first = VLManager::midi();
    EXPECT_TRUE(first);
    EXPECT_EQ(VLManager::midi(), first);
}

using VLManagerConnections = ManagerFixture;

TEST_F(VLManagerConnections, ConnectingAttachesLooseNodesOnly) {
    auto a = std::make_shared<AVAudioNode>(), b = std::make_shared<AVAudioNode>();
    VLManager::connect(a, b, std::nullopt);
    EXPECT_EQ(a->engine(), VLManager::engine());
    EXPECT_EQ(b->engine(), VLManager::engine());
    EXPECT_EQ(VLManager::engine()->attachedNodes().size(), 2u);
    // Both nodes now have an engine, so repeating the connection must not attach them again.
    VLManager::connect(a, b, std::nullopt);
    EXPECT_EQ(VLManager::engine()->attachedNodes().size(), 2u);
}

TEST_F(VLManagerConnections, TemporaryUnitsOnARunningEngineAreGoneAfterEachConnection) {
    auto final = std::make_shared<VLMixer>();
    VLManager::setOutput(final);
    ASSERT_TRUE(VLManager::start());
    auto engine = VLManager::engine();
    // Baseline for the loop, taken once the final mixer is attached and the engine runs.
    const std::size_t nodesBefore = engine->attachedNodes().size();
    for (int i = 0; i < 10; ++i) {
        auto inputless = std::make_shared<VLMixer>();
        inputless->connect(final->input(5 + i)); // both measures apply: an input-less source, a bus past the count
        // Each round may add only its own new mixer: one more than the baseline after the first
        // round, ten after the last. A temporary unit left behind would raise the count.
        EXPECT_EQ(engine->attachedNodes().size(), nodesBefore + static_cast<std::size_t>(i) + 1) << "round " << i;
    }
    for (const auto& node : engine->attachedNodes())
        EXPECT_EQ(dynamic_cast<AVAudioUnitSampler*>(node.get()), nullptr) << "no temporary unit is left";
    // The last round connects to bus 5 + 9 = 14, so the mixer must have grown to at least 15
    // inputs.
    EXPECT_GE(final->mixerAU()->numberOfInputs(), 15u);
}

TEST_F(VLManagerConnections, OnAStoppedEngineNoTemporaryUnitIsMade) {
    auto final = std::make_shared<VLMixer>();
    auto inputless = std::make_shared<VLMixer>();
    inputless->connect(final->input(3));
    for (const auto& node : VLManager::engine()->attachedNodes())
        EXPECT_EQ(dynamic_cast<AVAudioUnitSampler*>(node.get()), nullptr);
    // Only bus 3 was asked for, and no helper connection has been left on bus 0.
    EXPECT_FALSE(VLManager::engine()->inputConnectionPoint(final->mixerAU(), 0));
}

TEST_F(VLManagerConnections, PointListsDropPointsWithoutANode) {
    auto src = std::make_shared<AVAudioNode>();
    auto m = std::make_shared<AVAudioMixerNode>();
    // The point without a node is dropped and the other is kept, so one connection results.
    VLManager::connect(src, {{nullptr, 0}, {m, 2}}, 0, std::nullopt);
    ASSERT_EQ(VLManager::engine()->outputConnectionPoints(src, 0).size(), 1u);
    // Once its only point is dropped the list is empty. It still replaces the earlier connections,
    // so the source ends with none.
    VLManager::connect(src, {{nullptr, 0}}, 0, std::nullopt);
    EXPECT_TRUE(VLManager::engine()->outputConnectionPoints(src, 0).empty());
}

TEST_F(VLManagerConnections, DetachSkipsLooseNodesAndDisconnectAllInputsEmptiesTheFinalMixer) {
    // The loose node has no engine. It is passed along with the attached one to show that the list
    // may hold both.
    auto attached = std::make_shared<AVAudioNode>(), loose = std::make_shared<AVAudioNode>();
    VLManager::engine()->attach(attached);
    VLManager::detach({attached, loose});
    EXPECT_EQ(attached->engine(), nullptr);
    VLManager::disconnectAllInputs(); // no final mixer: nothing
    auto a = constantNode(1);
    VLManager::setOutput(a);
    VLManager::disconnectAllInputs();
    EXPECT_TRUE(a->connectionPoints().empty());
}

TEST_F(VLManagerConnections, PrintConnectionsLogsOneLinePerConnection) {
    VLManager::printConnections();
    EXPECT_TRUE(log.messages().empty()) << "only the output node: nothing";
    // The graph has three connections: the constant node feeds both mixers, and the second mixer
    // feeds the first.
    auto a = constantNode(1);
    auto m1 = std::make_shared<VLMixer>(), m2 = std::make_shared<VLMixer>();
    a->connect(m1);
    a->connect(m2);
    m2->connect(m1);
    VLManager::setOutput(m1);
    // Setting the output may write lines of its own, so the log is emptied before the printout is
    // examined.
    log.clear();
    VLManager::printConnections();
    // A line counts only when the name stands to the left of the arrow, that is, when the node is
    // the source and not the destination.
    std::size_t fromA = 0;
    for (const auto& m : log.messages())
        if (m.find("ConstantNode") != std::string::npos && m.find("ConstantNode") < m.find(" -> ")) ++fromA;
    EXPECT_EQ(fromA, 2u) << "a node feeding two destinations logs two lines";
    // The constant node already holds bus 0 of the first mixer, so the second mixer goes to bus 1.
    EXPECT_TRUE(logged(") bus: 1"));
}

TEST_F(VLManagerFacade, SessionFailuresAreLoggedOrReportedWhereEachStepSays) {
    auto session = AVAudioSession::sharedInstance();
    // The same refusal is met twice: setOutput() logs it and still builds the final mixer, while
    // start() returns it and leaves the engine stopped.
    session->failCalls(AVAudioSession::Call::setCategory, Error::withDescription("s", 3, "category refused"));
    VLManager::setOutput(constantNode(1));
    EXPECT_TRUE(logged("Could not set session category: ")) << "the output rule logs and goes on";
    EXPECT_TRUE(VLManager::finalMixer());
    EXPECT_FALSE(VLManager::start()) << "start reports it";
    EXPECT_FALSE(VLManager::engine()->isRunning());
    session->clearFailures();

    ASSERT_TRUE(VLManager::start());
    // Installed only after a successful start, because start() makes the same call to activate the
    // session.
    session->failCalls(AVAudioSession::Call::setActive, Error::withDescription("s", 4, "deactivation refused"));
    // The engine is stopped and the wish to run is cleared even though deactivation fails. The
    // caller gets that error all the same.
    auto stopped = VLManager::stop();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, 4);
    EXPECT_TRUE(logged("couldn't stop session "));
    EXPECT_FALSE(VLManager::engine()->isRunning()) << "the engine is already stopped";
    EXPECT_FALSE(VLManager::shouldBeRunning());
    // The session is shared by the whole process, so a failure left in place would reach later
    // tests.
    session->clearFailures();
}
