/*
 * Tests three small listeners that turn incoming messages into state. The transport listener moves
 * between stopped, playing and paused on system commands and then calls its observers, while the
 * other two hold a mode that controller messages switch and call a hook when it changes. The tests
 * feed messages straight into the listeners, so results can be read at once.
 */
#include "MIDITestSupport.hpp"

#include "framework/Common/MIDI/VLMIDIMonoPolyListener.hpp"
#include "framework/Common/MIDI/VLMIDIOMNIListener.hpp"
#include "framework/Common/MIDI/VLMIDISystemRealTimeListener.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each call is recorded together with the state the listener has at that moment. "start playing"
// therefore proves that the state was changed before the observer was told.
struct RecordingSRTObserver : VLMIDISystemRealTimeObserver {
    std::vector<std::string> calls;
    void startSRT(VLMIDISystemRealTimeListener& l) override { calls.push_back("start " + name(l)); }
    void stopSRT(VLMIDISystemRealTimeListener& l) override { calls.push_back("stop " + name(l)); }
    void continueSRT(VLMIDISystemRealTimeListener& l) override { calls.push_back("continue " + name(l)); }
    static std::string name(VLMIDISystemRealTimeListener& l) {
        switch (l.state()) {
        case SRTState::stopped: return "stopped";
        case SRTState::playing: return "playing";
        case SRTState::paused: return "paused";
        }
        // Reached only if the state is none of the three values; it gives the function a return on
        // every path.
        return "?";
    }
};

using SystemRealTime = miditest::MIDIFixture;

TEST_F(SystemRealTime, FollowsTheTransportAndCallsTheObserversAfterEachChange) {
    // Stop works in two steps: from playing it pauses, and from paused it stops, so 0xFA, 0xFC,
    // 0xFC ends in stopped. Messages that change nothing, such as a second start, still call the
    // observers.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> calls;
        SRTState state;
    } cases[] = {
        {"start, stop, stop", {0xFA, 0xFC, 0xFC}, {"start playing", "stop paused", "stop stopped"}, SRTState::stopped},
        {"continue from stopped", {0xFB}, {"continue playing"}, SRTState::playing},
        {"continue from paused", {0xFA, 0xFC, 0xFB}, {"start playing", "stop paused", "continue playing"},
         SRTState::playing},
        {"stop while stopped", {0xFC}, {"stop stopped"}, SRTState::stopped},
        {"start while playing", {0xFA, 0xFA}, {"start playing", "start playing"}, SRTState::playing},
        {"clock and song position", {0xF8, 0xF2, 0xFE}, {}, SRTState::stopped},
    };
    for (const auto& c : cases) {
        VLMIDISystemRealTimeListener listener;
        auto observer = std::make_shared<RecordingSRTObserver>();
        listener.addObserver(observer);
        for (std::uint8_t byte : c.bytes) listener.receivedMIDISystemCommand(Bytes{byte}, 0);
        // An empty command must be ignored; a call or a state change caused by it would show up in
        // the two checks below.
        listener.receivedMIDISystemCommand(Bytes{}, 0);
        EXPECT_EQ(observer->calls, c.calls) << c.name;
        EXPECT_EQ(listener.state(), c.state) << c.name;
    }
    // The counts are totals over all cases. Start occurs once in the first, once in the third and
    // twice in the fifth, which makes 4; a new case with a transport byte has to raise them.
    EXPECT_EQ(loggedCount("Incoming MMC [Start]"), 4u);
    EXPECT_EQ(loggedCount("Incoming MMC [Continue]"), 2u);
    EXPECT_EQ(loggedCount("Incoming MMC [Stop]"), 4u);
}

TEST_F(SystemRealTime, RemovesAnObserverByIdentityEveryTimeItWasAdded) {
    VLMIDISystemRealTimeListener listener;
    auto twice = std::make_shared<RecordingSRTObserver>();
    auto once = std::make_shared<RecordingSRTObserver>();
    listener.addObserver(twice);
    listener.addObserver(once);
    // The same observer is added twice on purpose: observers are not made unique, and a single
    // removal has to drop both entries, leaving only the other one.
    listener.addObserver(twice);
    listener.removeObserver(twice.get());
    ASSERT_EQ(listener.observers()->size(), 1u);
    listener.receivedMIDISystemCommand(Bytes{0xFA}, 0);
    EXPECT_TRUE(twice->calls.empty());
    EXPECT_EQ(once->calls.size(), 1u);
    listener.removeAllObserver();
    EXPECT_TRUE(listener.observers()->empty());
}

// Counts the calls of the hook, which shows whether a repeated message was taken as a change.
struct CountingOMNI : VLMIDIOMNIListener {
    using VLMIDIOMNIListener::VLMIDIOMNIListener;
    int changes = 0;
    void omniStateChange() override { ++changes; }
};

struct CountingMonoPoly : VLMIDIMonoPolyListener {
    using VLMIDIMonoPolyListener::VLMIDIMonoPolyListener;
    int changes = 0;
    void monoPolyChange() override { ++changes; }
};

// A plain test without the fixture, since the listeners are called directly and no bus or log is
// involved.
TEST(ModeListeners, CallTheirHooksOnlyWhenTheModeChanges) {
    struct Case {
        const char* name;
        bool initial;
        std::vector<std::uint8_t> controllers;
        bool mode;
        int changes;
    };
    // Controller 125 switches the mode on and 124 switches it off. Sending 125, 125, 124 counts
    // two changes, because the second 125 finds the mode already on.
    const Case omniCases[] = {
        {"on twice", false, {125, 125}, true, 1},
        {"on twice, then off", false, {125, 125, 124}, false, 2},
        {"off while off", false, {124}, false, 0},
        {"other controllers", true, {7, 126, 127}, true, 0},
    };
    for (const auto& c : omniCases) {
        CountingOMNI listener(c.initial);
        for (auto controller : c.controllers) listener.receivedMIDIController(controller, 0x7F, 3, 9);
        EXPECT_EQ(listener.omniMode(), c.mode) << c.name;
        EXPECT_EQ(listener.changes, c.changes) << c.name;
    }
    // Here 126 selects mono and 127 poly, and the flag is true for mono. The sequence 126, 126,
    // 127 counts two changes, and the omni controllers 124 and 125 leave the flag alone.
    const Case monoCases[] = {
        {"poly while poly", false, {127}, false, 0},
        {"mono, mono, poly", false, {126, 126, 127}, false, 2},
        {"poly from mono", true, {127}, false, 1},
        {"other controllers", false, {124, 125, 1}, false, 0},
    };
    for (const auto& c : monoCases) {
        CountingMonoPoly listener(c.initial);
        for (auto controller : c.controllers) listener.receivedMIDIController(controller, 0, 0, 0);
        EXPECT_EQ(listener.monoMode(), c.mode) << c.name;
        EXPECT_EQ(listener.changes, c.changes) << c.name;
    }
}

} // namespace
