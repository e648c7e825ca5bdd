/*
 * Feeds transport bytes and clock ticks to the MIDI clock listener and checks which beat callbacks
 * come out, in which order and with which counts. Start, continue and stop go in through the
 * system real-time listener, while ticks are handed straight to the clock. A recording observer
 * turns every callback into a line of text, and the tests compare those lines, the clock's
 * counters and the logged messages. Reading the recorded lines empties them, so each check covers
 * just the ticks since the previous one.
 */
#include "MIDITestSupport.hpp"

#include "framework/Common/MIDI/VLMIDIClockListener.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every beat-observer call as one line.
struct RecordingBeatObserver : VLMIDIBeatObserver {
    std::vector<std::string> calls;
    void preparePlay(bool c) override { calls.push_back(std::string("preparePlay ") + (c ? "continue" : "start")); }
    void startFirstBeat(bool c) override {
        calls.push_back(std::string("startFirstBeat ") + (c ? "continue" : "start"));
    }
    void stopSRT() override { calls.push_back("stop"); }
    void receivedBeatEvent(std::uint64_t beat) override { calls.push_back("beat " + std::to_string(beat)); }
    void receivedQuantum(std::uint64_t time, std::uint8_t quarter, std::uint64_t beat, std::uint64_t quantum) override {
        calls.push_back("quantum t" + std::to_string(time) + " q" + std::to_string(quarter) + " b" +
                        std::to_string(beat) + " n" + std::to_string(quantum));
    }
    void receivedQuarterNoteBeat(std::uint8_t quarter) override { calls.push_back("quarter " + std::to_string(quarter)); }

    // Hands over the lines and leaves an empty list, so the next check starts from nothing.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    // The prefix filters what is returned, not what is removed: lines that do not match are lost
    // as well. Two kinds of call from the same ticks therefore cannot be read with two calls of
    // this.
    std::vector<std::string> taken(const std::string& prefix) {
        std::vector<std::string> matching;
        for (auto& call : take())
            if (call.starts_with(prefix)) matching.push_back(call);
        return matching;
    }
};

class ClockListener : public miditest::MIDIFixture {
protected:
    void SetUp() override {
        MIDIFixture::SetUp();
        srt = std::make_shared<VLMIDISystemRealTimeListener>();
        clock = VLMIDIClockListener::create(srt, 24, nullptr);
        observer = std::make_shared<RecordingBeatObserver>();
        // This first registration counts in the observer test below, which adds the same observer
        // a second time.
        clock->addObserver(observer);
    }
    // The bytes used are 0xFA for start, 0xFB for continue and 0xFC for stop.
    void transport(std::uint8_t byte) { srt->receivedMIDISystemCommand(Bytes{byte}, 0); }
    // The time goes up before each call, so the first tick of a test carries time stamp 1. It runs
    // on across restarts.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) clock->midiClockBeat(++time);
    }

    std::shared_ptr<VLMIDISystemRealTimeListener> srt;
    std::shared_ptr<VLMIDIClockListener> clock;
    std::shared_ptr<RecordingBeatObserver> observer;
    std::uint64_t time = 0;
};

TEST_F(ClockListener, CountsTicksWhileStoppedWithoutMovingThePosition) {
    // No start has been sent, so only the quantum number n goes up, while quarter note and beat
    // stay at 0.
    ticks(3);
    EXPECT_EQ(observer->take(), (std::vector<std::string>{"quantum t1 q0 b0 n1", "quantum t2 q0 b0 n2",
                                                          "quantum t3 q0 b0 n3"}));
    EXPECT_EQ(clock->quantumCounter(), 3u);
    EXPECT_EQ(clock->quarterNoteQuantumCounter(), 0u);
    EXPECT_EQ(clock->fourCount(), 0u);
}

TEST_F(ClockListener, AfterAStartGroupsTicksIntoQuarterAndSixteenthNotes) {
    transport(0xFA);
    // A start only prepares. The first beat is reported with the next tick, not with the transport
    // byte.
    EXPECT_EQ(observer->take(), (std::vector<std::string>{"preparePlay start"}));
    ticks(1);
    // The order matters as much as the calls: the quarter note is announced before its quantum, so
    // that the quantum already carries q1.
    EXPECT_EQ(observer->take(), (std::vector<std::string>{"startFirstBeat start", "quarter 1", "quantum t1 q1 b0 n1",
                                                          "beat 0"}));
    // These are ticks 2 to 97. Quarter notes begin at 25, 49, 73 and 97, and the last one wraps
    // from 4 back to 1.
    ticks(96);
    const auto quarters = observer->taken("quarter");
    EXPECT_EQ(quarters, (std::vector<std::string>{"quarter 2", "quarter 3", "quarter 4", "quarter 1"}));
    // Ticks 1, 7, 13, ... begin sixteenth notes 0, 1, 2, ...
    ticks(12);
    // These are ticks 98 to 109. Sixteenth note 17 begins at tick 1 + 17 * 6 = 103 and note 18 at
    // tick 109.
    EXPECT_EQ(observer->taken("beat"), (std::vector<std::string>{"beat 17", "beat 18"}));
    EXPECT_EQ(clock->sppMIDIBeatCounter(), 18u);

    // Ticks 25, 49 and 73 gave quarter notes 2, 3 and 4: check on a fresh start.
    transport(0xFA);
    // Drops the lines left by the restart itself, so that the loop sees only what its ticks cause.
    observer->take();
    std::vector<int> quarterTicks;
    // The ticks are sent one at a time because a quarter line does not say which tick caused it.
    for (int tick = 1; tick <= 97; ++tick) {
        ticks(1);
        for (const auto& call : observer->take())
            if (call.starts_with("quarter")) quarterTicks.push_back(tick);
    }
    EXPECT_EQ(quarterTicks, (std::vector<int>{1, 25, 49, 73, 97}));
    // Quarter note 1 came at ticks 1 and 97 of both runs, which makes four lines. Quarter note 4
    // came once in each run, which makes two.
    EXPECT_EQ(loggedCount("  1"), 4u) << "one count line per first beat";
    EXPECT_EQ(loggedCount("     4"), 2u);
    // Sixteenth notes 0 and 16, and 16 after the restart (whose first sixteenth note is 1:
    // the position inside the sixteenth note is kept across a start).
    EXPECT_EQ(loggedCount("       1"), 3u);
}

TEST_F(ClockListener, AContinueKeepsTheCountAndAStopChangesNothing) {
    transport(0xFA);
    // Quarter notes began at ticks 1 and 25, so the count stands at 2 when the stop arrives.
    ticks(30); // into the second quarter note
    transport(0xFC);
    EXPECT_EQ(observer->take().back(), "stop");
    const auto quantum = clock->quantumCounter();
    const auto inQuarter = clock->quarterNoteQuantumCounter();
    const auto beat = clock->sppMIDIBeatCounter();
    EXPECT_EQ(clock->fourCount(), 2u);
    EXPECT_EQ(clock->quantumCounter(), quantum);
    EXPECT_EQ(clock->sppMIDIBeatCounter(), beat);
    ticks(2); // paused: only quanta
    // One read has to do here, since it empties the record.
    EXPECT_EQ(observer->taken("quantum").size(), 2u);
    EXPECT_EQ(clock->quarterNoteQuantumCounter(), inQuarter);

    transport(0xFB);
    EXPECT_EQ(observer->take(), (std::vector<std::string>{"preparePlay continue"}));
    // The ticks sent while stopped did not move the position, so this is the rest of the
    // interrupted quarter note plus the one tick that begins the next.
    ticks(24 - inQuarter + 1);
    const auto calls = observer->take();
    auto first = std::find(calls.begin(), calls.end(), "startFirstBeat continue");
    ASSERT_NE(first, calls.end());
    // After a continue, the first beat is held back until a quarter note begins, so quarter 3 must
    // follow it directly.
    EXPECT_EQ(*(first + 1), "quarter 3");
    EXPECT_EQ(loggedCount("Beat: [Start]"), 1u);
    EXPECT_EQ(loggedCount("Beat: [Stop]"), 1u);
    EXPECT_EQ(loggedCount("Beat: [Continue]"), 1u);
}

TEST_F(ClockListener, LeaderEnabledInTheMiddleOfAQuarterNoteStartsANewOneAtTheNextTick) {
    transport(0xFA);
    ticks(10);
    observer->take();
    clock->midiClockLeaderEnabled();
    // Becoming leader resets the position inside the quarter note, so quarter 2 begins at tick 11
    // instead of tick 25.
    EXPECT_EQ(clock->quarterNoteQuantumCounter(), 0u);
    ticks(1);
    EXPECT_EQ(observer->taken("quarter"), (std::vector<std::string>{"quarter 2"}));
    clock->midiClockFollowerMode();
    EXPECT_EQ(loggedCount("MIDI Clock Leader Enabled"), 1u);
    EXPECT_EQ(loggedCount("MIDI Clock Follower"), 1u);
}

TEST_F(ClockListener, RemovesAnObserverEveryTimeItWasAddedAndLogsTheCount) {
    auto other = std::make_shared<RecordingBeatObserver>();
    clock->addObserver(other);
    // The list now holds the observer twice, with the other one between, which gives the three in
    // the log. One removal takes out both entries and leaves one.
    clock->addObserver(observer);
    clock->removeObserver(observer.get());
    ticks(1);
    EXPECT_TRUE(observer->calls.empty());
    EXPECT_EQ(other->calls.size(), 1u);
    EXPECT_EQ(loggedCount("[VLMIDIClockListener:addObserver] (3 observers)"), 1u);
    EXPECT_EQ(loggedCount("[VLMIDIClockListener:removeObserver] (1 observers)"), 1u);
}

TEST_F(ClockListener, AnObserverAddedWhileTicksAreWalkedDoesNotDisturbTheWalk) {
    // Adds another observer from inside a callback, that is, while the clock is walking its list.
    // The exchange empties the pointer, so this happens on the first tick only.
    struct Adding : VLMIDIBeatObserver {
        std::shared_ptr<VLMIDIClockListener> clock;
        std::shared_ptr<VLMIDIBeatObserver> extra;
        void receivedQuantum(std::uint64_t, std::uint8_t, std::uint64_t, std::uint64_t) override {
            if (extra) clock->addObserver(std::exchange(extra, nullptr));
        }
    };
    auto adding = std::make_shared<Adding>();
    adding->clock = clock;
    adding->extra = std::make_shared<RecordingBeatObserver>();
    // Kept separately because the callback empties the member during the first tick.
    auto extra = std::static_pointer_cast<RecordingBeatObserver>(adding->extra);
    clock->addObserver(adding);
    ticks(1);
    EXPECT_TRUE(extra->calls.empty()) << "the tick's walk used the list as it stood";
    ticks(1);
    EXPECT_EQ(extra->calls.size(), 1u);
    // The observer holds the clock by a shared pointer. Letting go here makes sure that the two
    // cannot keep each other alive through the clock's observer list.
    adding->clock.reset();
}

} // namespace
