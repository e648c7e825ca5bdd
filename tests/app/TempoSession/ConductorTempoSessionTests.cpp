/*
 * Checks how the engine owner builds, replaces and releases its tempo session engine, and how
 * tempo and play state pass between the session and the sequencer. A request made through the
 * engine or a parameter is taken up by an audio cycle, and the tests then wait for the result to
 * reach the app's side. Some tests stop the engine's own unit and run the cycles by hand; others
 * leave it running to check set-up and replacement. The last group enables the session inside a
 * private network, where a peer can join it.
 */
#include "TempoSessionTestKit.hpp"
#include "app/Audio/ConductorFixture.hpp"

#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/AllocationCounter.hpp"
#include "support/PrivateHome.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// A standalone engine owner whose tempo session plays on the paced thread, with defaults of its own.
class ConductorTempoSession : public ConductorFixture {
protected:
    // The private home comes first, so the defaults cleared below are this test's own. Clearing
    // both keys makes each test start with the session disabled and no set-up skipped yet. The
    // maker must be installed before a test asks for a set-up, which would otherwise make no
    // engine.
    void SetUp() override {
        home_.emplace();
        home_->setVariable("VELORA_AUDIO_DEVICE", "null");
        UserDefaults::standard().removeObjectForKey(Conductor::kInitialLinkFlagKey);
        UserDefaults::standard().removeObjectForKey(platform::LinkSession::kEnabledDefaultsKey);
        Conductor::setTempoSessionMaker(SequencerAU::maker());
        ConductorFixture::SetUp();
    }
    // The owner ends while the maker and the private home still exist. The maker is shared by the
    // whole process, so it is emptied to keep it from reaching later tests.
    void TearDown() override {
        ConductorFixture::TearDown();
        Conductor::setTempoSessionMaker({});
        home_.reset();
    }

    // Call this only after a set-up has made an engine, as the pointer is dereferenced unchecked.
    // It looks the engine up on each call and so follows a replacement, which a stored reference
    // would not.
    SequencerAU& engine() const { return dynamic_cast<SequencerAU&>(*conductor->sequencerAU()); }
    // The engine set up, then stopped, so the test drives its cycles itself.
    tempotest::CycleDriver setUpAndTakeOverCycles() {
        conductor->setUpTempoSession();
        // Stopping the unit keeps its thread from running cycles alongside the driver. The driver
        // is made for this engine, so a new set-up needs a new driver.
        engine().stop();
        return tempotest::CycleDriver(engine());
    }
    // Runs cycles until a proposed tempo shows, so every earlier commit has reached the app's view.
    void settle(tempotest::CycleDriver& driver) {
        // The marker is 1 above the present tempo, so the old value cannot satisfy the wait: from
        // 120 it waits for 121. The tempo stays raised afterwards, and a failed assertion leaves
        // this helper but not the calling test.
        const double marker = engine().bpm() + 1.0;
        engine().setBpm(marker);
        ASSERT_EQ(driver.cycle(), noErr);
        ASSERT_TRUE(testkit::waitUntil([&] { return std::abs(engine().bpm() - marker) < 1e-6; }));
    }
    double sequencerTempo() const { return conductor->instrument->seq.tempo.load(); }
    bool unitRunning() const {
        // The cast gives null for another kind of unit, which then counts as not running.
        auto* unit = dynamic_cast<RemoteIOUnit*>(engine().ioUnit()->unit);
        return unit && unit->isRunning();
    }

    std::optional<testkit::PrivateHome> home_;
};

using P = BaseParameter;

} // namespace

TEST_P(ConductorTempoSession, ASetUpStartsANewEngineThenPostsSequencerRebootAndTransportStarted) {
    conductor->setUpTempoSession();
    ASSERT_NE(conductor->sequencerAU(), nullptr);
    EXPECT_TRUE(unitRunning());
    EXPECT_DOUBLE_EQ(engine().bpm(), conductor->instrument->seq.tempo);
    EXPECT_TRUE(conductor->isTransportRunning.load());
    ASSERT_FALSE(seen.empty());
    // The reboot notice must be there before the clock moves. The transport notice is required
    // after the queued work has run, and has to come second.
    EXPECT_EQ(seen[0].name, "SequencerReboot");
    EXPECT_FALSE(seen[0].object.has_value());
    clock->advance(0.01);
    EXPECT_EQ(names(), (std::vector<std::string>{"SequencerReboot", "TransportStarted"}));
}

TEST_P(ConductorTempoSession, EachSetUpWithoutAnEnabledSessionReplacesTheEngineAndReleasesTheOld) {
    conductor->setUpTempoSession();
    // A weak pointer does not keep the engine alive, so its expiry proves that the last owner has
    // let go.
    std::weak_ptr<TempoSessionEngine> first = conductor->sequencerAU();
    conductor->setUpTempoSession();
    EXPECT_TRUE(first.expired()) << "the old engine is stopped and released";
    EXPECT_NE(conductor->sequencerAU(), nullptr);
    EXPECT_TRUE(unitRunning());
    EXPECT_FALSE(UserDefaults::standard().boolForKey(Conductor::kInitialLinkFlagKey));

    std::weak_ptr<TempoSessionEngine> last = conductor->sequencerAU();
    conductor.reset();
    EXPECT_TRUE(last.expired()) << "the owner's end ends its engine";
}

TEST_P(ConductorTempoSession, WithoutAnEngineMakerTheSetUpMakesNothingAndSaysSo) {
    Conductor::setTempoSessionMaker({});
    // The capture has to begin before the set-up, which is what writes the line.
    platform::CapturedLog log;
    conductor->setUpTempoSession();
    EXPECT_EQ(conductor->sequencerAU(), nullptr);
    EXPECT_FALSE(conductor->isTransportRunning.load());
    EXPECT_TRUE(testkit::waitForLogLine(log, "no tempo session"));
}

TEST_P(ConductorTempoSession, TheSessionTempoBecomesTheSequencersTempo) {
    auto driver = setUpAndTakeOverCycles();
    engine().setBpm(133.0);
    // Setting the tempo is a proposal until a cycle takes it up, and the sequencer follows some
    // time later, hence the wait.
    ASSERT_EQ(driver.cycle(), noErr);
    EXPECT_TRUE(testkit::waitUntil([&] { return std::abs(sequencerTempo() - 133.0) < 1e-6; }));
}

TEST_P(ConductorTempoSession, TheSequencerSwitchAsksTheSessionToPlayAsTheNotesAllow) {
    struct Case {
        const char* name;
        bool noteHeld;
        float value;
        bool playing;
    };
    const Case cases[] = {
        {"on, no note held: stays stopped", false, 1.0f, false},
        {"on with a note held: plays", true, 1.0f, true},
        {"off: stops", true, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new engine, so the play state of the case before cannot carry over.
        auto driver = setUpAndTakeOverCycles();
        // A position other than 0 makes a reset visible.
        conductor->internalBeatPosition = 7.0;
        if (c.noteHeld) conductor->instrument->seq.heldNotes.push_back(60);
        conductor->parameter(P::seqEnable)->param->setValue(c.value);
        ASSERT_EQ(driver.cycle(), noErr);
        settle(driver);
        // The session's play state depends on the held note, while the sequencer's own flags
        // follow the switch alone. In the first case the engine stays stopped although isRunning
        // is 1.
        EXPECT_EQ(engine().isPlaying(), c.playing);
        EXPECT_EQ(conductor->instrument->seq.isRunning, c.value > 0 ? 1.0 : 0.0);
        EXPECT_EQ(conductor->instrument->seq.isEnabledButtonOn, c.value > 0 ? 1.0 : 0.0);
        EXPECT_EQ(conductor->instrument->core->isSeqRunning, c.value > 0);
        EXPECT_EQ(conductor->internalBeatPosition.load(), 7.0) << "the standalone switch keeps the beat position";
        conductor->instrument->seq.heldNotes.removeAll(60);
    }
}

TEST_P(ConductorTempoSession, ASessionStartOrStopIsFollowedOnlyWhileTheSessionIsEnabled) {
    conductor->setUpTempoSession();
    // The handler is called directly with a start while the session is disabled, and the sequencer
    // must stay off.
    conductor->tempoSessionPlayStateChanged(true);
    EXPECT_EQ(conductor->instrument->seq.isRunning, 0.0);
}

TEST_P(ConductorTempoSession, CyclesRunningTheBeatClockAllocateNothing) {
    conductor->setClock(conductor->beatClock());
    auto driver = setUpAndTakeOverCycles();
    // A running sequencer with a held note gives the cycles work to do. The note is added before
    // the watch begins, because growing the list may allocate.
    conductor->instrument->seq.isRunning = 1;
    conductor->instrument->seq.heldNotes.push_back(60);
    std::uint64_t allocations = 0;
    {
        testkit::RenderAllocationWatch watch;
        for (int i = 0; i < 200; ++i) {
            // Play is switched off at cycles 49, 99, 149 and 199 and on again in the cycle after
            // the first three, so both transitions are covered as well as steady running.
            engine().setIsPlaying(i % 50 != 49);
            platform::RenderThreadScope render;
            ASSERT_EQ(driver.cycle(mach_absolute_time() + static_cast<std::uint64_t>(i) * 5'333'333), noErr);
        }
        // The count is taken inside the watch's scope and checked after it, which keeps the final
        // check out of the measurement.
        allocations = watch.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    conductor->instrument->seq.heldNotes.removeAll(60);
}

TEST_P(ConductorTempoSession, ARouteChangeToANewDeviceSetsTheSessionUpAgain) {
    // As the root screen does: the observers first, then the set-up.
    conductor->addSystemObservers();
    conductor->setUpTempoSession();
    std::weak_ptr<TempoSessionEngine> before = conductor->sequencerAU();
    auto session = AVAudioSession::sharedInstance();
    // Both calls pass the current route unchanged, so the reason alone decides whether the engine
    // is replaced.
    session->setRoute(session->currentRoute(), AVAudioSessionRouteChangeReason::categoryChange);
    EXPECT_FALSE(before.expired()) << "other reasons leave the engine alone";
    session->setRoute(session->currentRoute(), AVAudioSessionRouteChangeReason::newDeviceAvailable);
    EXPECT_TRUE(before.expired());
    EXPECT_NE(conductor->sequencerAU(), nullptr);
}

// --- With the session enabled, in a private network ---------------------------------

TEST_P(ConductorTempoSession, NetworkAnEnabledSessionSkipsOneSetUpThroughTheInitialFlag) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    conductor->setUpTempoSession();
    engine().linkRef()->setEnabled(true);
    const auto* running = conductor->sequencerAU().get();
    // The first set-up with an enabled session finds the flag false, sets it and keeps the engine.
    // The next finds it true and builds a new one.
    conductor->setUpTempoSession();
    EXPECT_EQ(conductor->sequencerAU().get(), running) << "the running engine is left alone once";
    EXPECT_TRUE(UserDefaults::standard().boolForKey(Conductor::kInitialLinkFlagKey));
    EXPECT_TRUE(unitRunning());
    std::weak_ptr<TempoSessionEngine> skipped = conductor->sequencerAU();
    conductor->setUpTempoSession();
    EXPECT_TRUE(skipped.expired()) << "every later set-up builds a new engine";
    EXPECT_TRUE(engine().isLinkEnabled()) << "the new session starts as the user left it";
}

TEST_P(ConductorTempoSession, NetworkWithAnEnabledSessionTheSwitchAloneStartsIt) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    auto driver = setUpAndTakeOverCycles();
    engine().linkRef()->setEnabled(true);
    // No note is held here. With the session disabled, the same switch would leave the engine
    // stopped.
    conductor->parameter(P::seqEnable)->param->setValue(1.0f);
    ASSERT_EQ(driver.cycle(), noErr);
    settle(driver);
    EXPECT_TRUE(engine().isPlaying());
}

TEST_P(ConductorTempoSession, NetworkAPeersTempoAndStartReachTheSequencer) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    conductor->setUpTempoSession();
    engine().linkRef()->setEnabled(true);
    auto peer = platform::LinkSession::create(97.0);
    peer->setEnabled(true);
    // Session state is edited as a copy, and the peer's session changes when that copy is
    // committed.
    const auto commitPeer = [&](double bpm, bool playing) {
        auto state = peer->captureAppSessionState();
        state.setTempo(bpm, mach_absolute_time());
        state.setIsPlaying(playing, mach_absolute_time());
        peer->commitAppSessionState(state);
    };
    // The peer's tempo arrives through the session callback and is proposed back unchanged.
    EXPECT_TRUE(testkit::waitUntil([&] {
        // The peer commits again on each poll, since a tempo committed before the two sessions
        // have met need not survive their joining.
        commitPeer(97.0, false);
        return std::abs(sequencerTempo() - 97.0) < 0.01 && std::abs(engine().bpm() - 97.0) < 0.01;
    }));
    // The peer's tempo alone must not start the sequencer, so the start seen below can be put down
    // to the next commit.
    EXPECT_EQ(conductor->instrument->seq.isRunning, 0.0);
    commitPeer(97.0, true);
    EXPECT_TRUE(testkit::waitUntil([&] { return conductor->instrument->seq.isRunning == 1.0; }))
        << "a peer's start switches the sequencer on";
    EXPECT_TRUE(testkit::waitUntil([&] { return engine().isPlaying(); }));
    commitPeer(97.0, false);
    EXPECT_TRUE(testkit::waitUntil([&] { return conductor->instrument->seq.isRunning == 0.0; }));
}

// There is one deliverable, so each test above runs once, with deliverableName supplying the
// suffix of its name.
INSTANTIATE_TEST_SUITE_P(Standalone, ConductorTempoSession, ::testing::Values(Deliverable::standalone),
                         deliverableName);
