/*
 * Tests a listener that derives a tempo from the time stamps of incoming clock ticks and tells
 * observers when a clock appears, changes tempo or is lost. Most tests hand ticks directly to the
 * listener with invented time stamps, so the results don't depend on real time; the loss tests
 * move a virtual clock forward instead. The last test sends ticks the whole way from a bus source
 * through a MIDI object. The recording observer takes a lock because its callbacks may come from
 * different threads.
 */
#include "MIDITestSupport.hpp"

#include "framework/Common/MIDI/VLMIDITempoListener.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <cmath>
#include <cstdio>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::MIDIInProcessBus;

struct RecordingTempoObserver : VLMIDITempoObserver {
    // Guards calls and tempi. It isn't recursive, so a test that holds it must not call take() or
    // cause a callback on the same thread.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<double> tempi;
    bool leaderEnabledOnMainThread = true;
    // Set when the observer is constructed, so it must be created on the thread that counts as the
    // main one.
    std::thread::id main = std::this_thread::get_id();
    void midiClockLeaderMode() override { add("leaderMode"); }
    void midiClockLeaderEnabled() override {
        // Once false it stays false, so a single call from another thread is enough to fail the
        // check.
        leaderEnabledOnMainThread = leaderEnabledOnMainThread && std::this_thread::get_id() == main;
        add("leaderEnabled");
    }
    void receivedTempo(double bpm, const std::string& label) override {
        // add() takes the lock itself, so it has to return before the lock is taken here; the
        // other order would deadlock.
        add("tempo " + label);
        std::lock_guard lock(mutex);
        tempi.push_back(bpm);
    }
    void add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    // Hands over the recorded calls and leaves the list empty, so each use sees only what came
    // since the last one.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
};

class TempoListener : public miditest::MIDIFixture {
protected:
    void SetUp() override {
        MIDIFixture::SetUp();
        listener = VLMIDITempoListener::create(0.98, 1);
        observer = std::make_shared<RecordingTempoObserver>();
        listener->addObserver(observer);
    }
    void TearDown() override {
        // The listener is released first, and work still waiting on the main run loop is then run
        // while the fixture is in place, so nothing is carried over into the next test.
        listener.reset();
        RunLoop::main().runPending();
        MIDIFixture::TearDown();
    }
    void system(std::uint8_t byte, std::uint64_t time = 0) {
        listener->receivedMIDISystemCommand(Bytes{byte}, std::nullopt, time);
    }
    // `count` ticks `intervalNs` apart after `start`; returns the last time stamp.
    std::uint64_t ticks(int count, std::uint64_t intervalNs, std::uint64_t start) {
        std::uint64_t t = start;
        // The first tick comes one interval after start, not at start. Passing the returned time
        // to the next call continues the clock without a gap.
        for (int i = 0; i < count; ++i) system(0xF8, t += intervalNs);
        return t;
    }

    // 60 s / (120 beats * 24 ticks) = 20.833333 ms, cut to whole nanoseconds.
    static constexpr std::uint64_t k120 = 20833333; // ns between ticks at 120 beats per minute
    std::shared_ptr<VLMIDITempoListener> listener;
    std::shared_ptr<RecordingTempoObserver> observer;
};

TEST_F(TempoListener, StartsAsLeaderAndReportsLeaderModeOnceAtTheFirstTick) {
    EXPECT_EQ(loggedCount("MIDI Clock Leader Enabled"), 1u) << "the clock listener heard it at creation";
    EXPECT_FALSE(listener->incomingClockActive());
    system(0xF8, 1000);
    system(0xF8, 2000);
    system(0xF8, 3000);
    // The first tick switches away from leader mode and is reported before anything else; the two
    // later ticks must not report it again.
    const auto calls = observer->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "leaderMode"), 1);
    EXPECT_EQ(calls.front(), "leaderMode");
    EXPECT_TRUE(listener->incomingClockActive());
    EXPECT_EQ(listener->clockListener()->quantumCounter(), 3u);
}

TEST_F(TempoListener, ComputesTheRawTempoAndAveragesTheLastTwoValues) {
    system(0xF8, 1'000'000'000);
    // One tick gives no interval, so the first tempo appears with the second. After it has been
    // worked out only the newer time stamp is kept, as the start of the next interval.
    system(0xF8, 1'000'000'000 + k120);
    // interval 20833.333 µs: 1e6 / interval / 24 × 60 + 0.055
    const double raw120 = 1e6 / (k120 / 1000.0) / 24.0 * 60.0 + 0.055;
    EXPECT_NEAR(listener->tempo(), 120.055, 1e-5);
    EXPECT_DOUBLE_EQ(listener->tempo(), raw120);
    // The cut-off interval puts the value just above 120.055, so it rounds up to 120.06.
    EXPECT_EQ(listener->tempoString(), "120.06");
    EXPECT_EQ(listener->clockEvents().size(), 1u);

    // 100 beats per minute next: the average of the last two raw values.
    const std::uint64_t k100 = 25000000;
    system(0xF8, 1'000'000'000 + k120 + k100);
    const double raw100 = 1e6 / (k100 / 1000.0) / 24.0 * 60.0 + 0.055;
    // The average of about 120.055 and 100.055 is 110.055, so a sudden change shows only half its
    // size at first.
    EXPECT_DOUBLE_EQ(listener->tempo(), (raw120 + raw100) / 2);
    EXPECT_EQ(listener->bpmAveraging().bpmHistory.size(), 2u);
    std::lock_guard lock(observer->mutex);
    ASSERT_EQ(observer->tempi.size(), 2u);
    EXPECT_DOUBLE_EQ(observer->tempi[1], (raw120 + raw100) / 2);
}

TEST_F(TempoListener, ReportsATempoOnlyWhenItsLabelChanges) {
    // Ten ticks give nine intervals with the same label, and only the first of them is reported.
    ticks(10, k120, 1'000'000'000);
    auto calls = observer->take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("tempo"); }), 1);
    EXPECT_EQ(calls.back(), "tempo 120.06");
}

TEST_F(TempoListener, IgnoresTimeStampsThatDoNotIncreaseAndKeepsOnlyTheNewestTwo) {
    system(0xF8, 5000);
    system(0xF8, 5000);
    // Equal stamps are both stored but give no tempo, since an interval of zero has no rate.
    EXPECT_EQ(listener->clockEvents(), (std::vector<std::uint64_t>{5000, 5000}));
    EXPECT_EQ(listener->tempoString(), "");
    // Stamps that go backwards are stored as well, so without the limit this loop would let the
    // list grow with every tick.
    for (int i = 0; i < 1000; ++i) system(0xF8, 4000);
    EXPECT_EQ(listener->clockEvents().size(), VLMIDITempoListener::clockEventLimit);
    system(0xF8, 0);
    system(0xF8, 10);
    EXPECT_EQ(listener->tempoString(), "") << "a zero time stamp is never analysed";
    // A stop with several stored empties them; a start or a stop with one keeps it.
    system(0xFC);
    EXPECT_TRUE(listener->clockEvents().empty());
    system(0xF8, 100);
    system(0xFC);
    system(0xFA);
    EXPECT_EQ(listener->clockEvents(), (std::vector<std::uint64_t>{100}));
}

TEST_F(TempoListener, RegressesOverTheHistoryOnceItHoldsFortyNineValues) {
    std::uint64_t t = 1'000'000'000;
    // This tick only starts the first interval. The 48 that follow give 48 values, one short of
    // what the regression needs.
    system(0xF8, t);
    t = ticks(48, k120, t);
    EXPECT_EQ(listener->bpmStats().bpmHistory.size(), 48u);
    EXPECT_FALSE(listener->bpmStats().lineFn.has_value());
    t = ticks(1, k120, t);
    // A fatal check, because the line function is dereferenced below and an empty one would be
    // undefined.
    ASSERT_TRUE(listener->bpmStats().lineFn.has_value());
    EXPECT_EQ(listener->bpmStats().bpmStats.size(), 5u);
    // A steady clock gives a flat line through its tempo.
    EXPECT_NEAR(listener->bpmStats().lineFn->slope, 0.0, 1e-12);
    EXPECT_NEAR(listener->tempo(), 120.055, 1e-4);
    // The history stops growing at 385 values.
    ticks(500, k120, t);
    EXPECT_EQ(listener->bpmStats().bpmHistory.size(), 385u);
    EXPECT_EQ(listener->bpmStats().timeHistory.size(), 385u);
    EXPECT_EQ(listener->bpmStats().actualTimeHistory.size(), 385u);
}

TEST_F(TempoListener, ForwardsTransportMessagesToTheClockThroughItsSystemRealTimeListener) {
    system(0xFA);
    EXPECT_EQ(listener->srtListener()->state(), SRTState::playing);
    // A beat has 24 ticks: the first tick after the start opens beat one and the 25th opens beat
    // two.
    ticks(25, k120, 1'000'000'000);
    EXPECT_EQ(listener->clockListener()->fourCount(), 2u);
    system(0xFC);
    EXPECT_EQ(listener->srtListener()->state(), SRTState::paused);
}

TEST_F(TempoListener, ReportsClockLossOnceOnTheMainThreadAfterOnePointSixSeconds) {
    // Time passes only through advance(), so the time-outs fire at exact points and the test needs
    // no waiting.
    VirtualClock clock;
    clock.advance(5);
    EXPECT_TRUE(observer->take().empty()) << "without ticks there is nothing to lose";
    // take() empties the list, so each use counts only the reports since the one before.
    auto leaderEnabled = [&] {
        const auto calls = observer->take();
        return std::count(calls.begin(), calls.end(), "leaderEnabled");
    };
    ticks(5, k120, 1'000'000'000);
    clock.advance(1.5);
    ticks(1, k120, 2'000'000'000);
    // Three seconds have now passed since the first ticks but only 1.5 since the last one, which
    // is below the limit. The next 0.2 makes 1.7 and passes it.
    clock.advance(1.5);
    EXPECT_EQ(leaderEnabled(), 0) << "each tick restarts the time-out";
    EXPECT_TRUE(listener->incomingClockActive());
    clock.advance(0.2);
    EXPECT_EQ(leaderEnabled(), 1);
    EXPECT_TRUE(observer->leaderEnabledOnMainThread);
    EXPECT_FALSE(listener->incomingClockActive());
    // The loss is reported once; without new ticks the time-out must not start again.
    clock.advance(10);
    EXPECT_EQ(leaderEnabled(), 0);
}

TEST_F(TempoListener, ReleasingTheListenerFreesItsPartsAndItsPendingTimeOutNeverFires) {
    VirtualClock clock;
    ticks(3, k120, 1'000'000'000);
    clock.advance(0.5);
    // Weak pointers let the test watch the objects without keeping them alive. If the listener and
    // its parts held each other in a cycle, they would not expire after the reset.
    std::weak_ptr<VLMIDITempoListener> tempo = listener;
    std::weak_ptr<VLMIDIClockListener> clockListener = listener->clockListener();
    std::weak_ptr<VLMIDISystemRealTimeListener> srt = listener->srtListener();
    std::weak_ptr<VLMIDITimeout> timeout = listener->clockTimeout();
    listener.reset();
    EXPECT_TRUE(tempo.expired());
    EXPECT_TRUE(clockListener.expired());
    EXPECT_TRUE(srt.expired());
    EXPECT_TRUE(timeout.expired());
    // Throws away the reports from the ticks, so anything found after the clock moves on would
    // come from the pending time-out.
    observer->take();
    clock.advance(5);
    EXPECT_TRUE(observer->take().empty());
}

TEST_F(TempoListener, FollowsAClockArrivingThroughTheMIDIObject) {
    auto midi = VLMIDI::create();
    midi->addListener(listener);
    auto source = MIDIInProcessBus::createSource("Clock", 77);
    midi->openInput(MIDIUniqueID{77});
    std::uint64_t t = 1'000'000'000;
    for (int i = 0; i < 60; ++i) MIDIInProcessBus::inject(source, {{t += k120, {0xF8}}});
    settle();
    EXPECT_NEAR(listener->tempo(), 120.055, 1e-3);
    // Sixty counted ticks show that none was lost or repeated on the way through the bus, which
    // the tempo alone would hardly reveal.
    EXPECT_EQ(listener->clockListener()->quantumCounter(), 60u);
    midi->removeListener(*listener);
}

} // namespace
