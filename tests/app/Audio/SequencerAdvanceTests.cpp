/*
 * Drives the step sequencer through consecutive 256-frame stretches and checks which note events
 * come out, in which call and in what order. The beat is an argument of advance, so the tests can
 * let the clock run steadily, leap ahead or go back. Held keys and settings are written straight
 * into the sequencer's fields; advance turns them into note-ons and keeps the started notes in
 * sequencerNotes, from which the note-offs are later made. The event list is reused between calls
 * and holds only the latest call's events after each advance.
 */
#include "app/Audio/OrbelSequencer.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr std::int64_t kFrames = 256;
// Beats in one 256-frame stretch at 120 beats per minute.
constexpr double kStretchBeats = kFrames / kRate * 2.0;

// One event as text with the call it came in: "3:on 60", "7:off 60".
struct Heard {
    int call;
    std::string text;
    bool operator==(const Heard&) const = default;
};

std::string describe(const SequencerEvent& e) {
    return (e.kind == SequencerEvent::Kind::noteOn ? "on " : "off ") + std::to_string(e.note);
}

// Runs `calls` consecutive stretches from `startBeat` and lists what came out.
std::vector<Heard> run(OrbelSequencer& seq, int calls, double startBeat = 0, bool reset = false) {
    std::vector<Heard> heard;
    SequencerEventList events;
    for (int i = 0; i < calls; ++i) {
        // The beat is computed from i instead of being summed up, so rounding errors do not grow
        // with the number of calls and the borders match those of callReaching.
        seq.advance(kFrames, reset, startBeat + i * kStretchBeats, kRate, events);
        for (const auto& e : events) heard.push_back({i, describe(e)});
    }
    return heard;
}

// The first call whose stretch reaches `beat` (the stretch's end at or past it).
int callReaching(double beat) {
    // Beat 1.0 gives call 86, whose stretch runs from about 0.998 to 1.010, while beat 0.99 gives
    // call 85.
    int i = 0;
    while (i * kStretchBeats + kStretchBeats < beat) ++i;
    return i;
}

OrbelSequencer runningWith(std::initializer_list<std::uint8_t> held) {
    OrbelSequencer seq;
    seq.isRunning = 1;
    for (const auto n : held) seq.heldNotes.push_back(n);
    return seq;
}

std::vector<std::string> textsOf(const std::vector<Heard>& heard, int call) {
    std::vector<std::string> texts;
    for (const auto& h : heard)
        if (h.call == call) texts.push_back(h.text);
    return texts;
}

} // namespace

TEST(SequencerAdvance, StepDurationCoversTheSeventeenDivisionsAndRoundsHalvesAway) {
    const double beats[17] = {0.0625, 0.09375, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.75, 1,
                              1.5,    2,       3,     4,      8,    12,   16,  32};
    OrbelSequencer seq;
    for (int i = 0; i <= 16; ++i) {
        // The setting runs backwards: 1.0 is index 0 and the shortest step, 0.0 is index 16 and
        // the longest, and 0.5 is index 8, one beat.
        seq.division = 1.0 - i / 16.0;
        EXPECT_DOUBLE_EQ(seq.stepDuration(), beats[i]) << "index " << i;
    }
    struct Case {
        double division;
        double beats;
    };
    // The index is (1 - division) * 16, rounded and held within 0 to 16. 0.53 gives 7.52 and so 8,
    // one beat. 1.0 - 8.5 / 16 gives exactly 8.5, which must go to 9 and 1.5 beats, where rounding
    // to even would give 8. -3.0 and 7.0 end at the two limits.
    const Case cases[] = {{0.53, 1.0}, {0.97, 0.0625}, {0.5, 1.0}, {1.0, 0.0625}, {0.0, 32.0},
                          {1.0 - 8.5 / 16, 1.5}, {-3.0, 32.0}, {7.0, 0.0625}};
    for (const Case& c : cases) {
        seq.division = c.division;
        EXPECT_DOUBLE_EQ(seq.stepDuration(), c.beats) << "division " << c.division;
    }
}

TEST(SequencerAdvance, AHeldKeySoundsOncePerBeatAndEndsAtTheGate) {
    OrbelSequencer seq = runningWith({60});
    const auto heard = run(seq, callReaching(2.0) + 1);
    const std::vector<Heard> expected{{0, "on 60"},
                                      {callReaching(0.99), "off 60"},
                                      {callReaching(1.0), "on 60"},
                                      {callReaching(1.99), "off 60"},
                                      {callReaching(2.0), "on 60"}};
    // Must stop the test on a mismatch, since the loop below indexes heard by the expected count.
    ASSERT_EQ(heard.size(), expected.size());
    // 0.99 and 1.0 may fall into one stretch; its note-off then comes first.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(heard[i], expected[i]) << i;
    // Steps have sounded at beats 0, 1 and 2. The index and next position already name the step
    // due at beat 3, while the note begun at beat 2 has yet to end at 2.99.
    EXPECT_EQ(seq.currentStepIndex, 3);
    EXPECT_DOUBLE_EQ(seq.nextStepPosition, 3.0);
    EXPECT_DOUBLE_EQ(seq.nextGateEndPosition, 2.99);
    EXPECT_DOUBLE_EQ(seq.previousStepPosition, 2.0);
}

TEST(SequencerAdvance, EveryHeldKeySoundsTogetherInPressOrderWithTheStepOffset) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> held;
        double offset;
        std::vector<std::string> onFirstStep;
    };
    // Key plus offset is cut to a whole number and raised to 0 if negative: 10 - 24 becomes 0 and
    // 60 + 2.9 becomes 62. The upper limit is that of a byte, not 127: 127 + 24 passes as 151, but
    // 250 + 24 is 274 and is left out.
    const std::vector<Case> cases{
        {"three keys", {64, 60, 67}, 0, {"on 64", "on 60", "on 67"}},
        {"a key held twice", {60, 60}, 0, {"on 60", "on 60"}},
        {"an offset below note 0", {10, 40}, -24, {"on 0", "on 16"}},
        {"a fraction of a semitone is cut", {60}, 2.9, {"on 62"}},
        {"a note past 127 is passed on", {127}, 24, {"on 151"}},
        {"a note past 255 is not started", {250, 200}, 24, {"on 224"}},
    };
    for (const Case& c : cases) {
        OrbelSequencer seq;
        seq.isRunning = 1;
        for (const auto n : c.held) seq.heldNotes.push_back(n);
        seq.stepOffset[0] = c.offset;
        const auto heard = run(seq, 1);
        EXPECT_EQ(textsOf(heard, 0), c.onFirstStep) << c.name;
        // A note that was not started must not be remembered either, or it would later get a
        // note-off of its own.
        EXPECT_EQ(seq.sequencerNotes.size(), c.onFirstStep.size()) << c.name;
    }
}

TEST(SequencerAdvance, TheStepCountAndStepsThatAreOffShapeThePattern) {
    struct Case {
        const char* name;
        double steps;
        std::vector<int> stepIndexes; // the index each step sounded at
    };
    const std::vector<Case> cases{
        {"three steps", 3, {0, 1, 2, 0, 1, 2, 0}},
        {"one step", 1, {0, 0, 0, 0}},
        {"sixteen steps", 16, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        OrbelSequencer seq = runningWith({60});
        seq.steps = c.steps;
        seq.division = 1.0; // 1/64: a step every 0.0625 beats, one step per stretch or less
        std::vector<int> seen;
        SequencerEventList events;
        // The limit of 100 calls ends the loop if the steps stop coming. Seven steps reach beat
        // 0.375, which takes 33 calls.
        for (int i = 0; seen.size() < c.stepIndexes.size() && i < 100; ++i) {
            // Read before the call, because advance moves the index on once the step has sounded.
            const auto before = seq.currentStepIndex;
            const double next = seq.nextStepPosition;
            seq.advance(kFrames, false, i * kStretchBeats, kRate, events);
            // A changed next position shows that this call ran a step. The index would not show it
            // in the one-step case, where it stays 0.
            if (seq.nextStepPosition != next) seen.push_back(static_cast<int>(before));
        }
        EXPECT_EQ(seen, c.stepIndexes) << c.name;
    }
    OrbelSequencer seq = runningWith({60});
    seq.isStepOn[1] = 0.99; // below 1: silent, but the pattern moves on
    const auto heard = run(seq, callReaching(2.0) + 1);
    // The silent step adds no note-on, so this call holds only the note-off from beat 0.99 if both
    // beats share a stretch, and nothing otherwise. At 256 frames they fall in calls 85 and 86, so
    // 0 applies.
    EXPECT_EQ(textsOf(heard, callReaching(1.0)).size(), callReaching(1.0) == callReaching(0.99) ? 1u : 0u);
    EXPECT_EQ(textsOf(heard, callReaching(2.0)).back(), "on 60");
    EXPECT_EQ(seq.currentStepIndex, 3);
}

TEST(SequencerAdvance, WithAFullGateTheNoteOffsComeBeforeTheNextStepsNoteOns) {
    OrbelSequencer seq = runningWith({60, 62});
    seq.gate = 1.0;
    const auto heard = run(seq, callReaching(1.0) + 1);
    // Both pairs fall on beat 1.0. With the note-ons first, the note-offs for the same keys would
    // end the notes just started.
    EXPECT_EQ(textsOf(heard, callReaching(1.0)), (std::vector<std::string>{"off 60", "off 62", "on 60", "on 62"}));
}

TEST(SequencerAdvance, AClockThatGoesBackEndsTheNotesAndRestartsAtItsBeat) {
    OrbelSequencer seq = runningWith({60});
    // Stops just short of beat 2.5, while the note from beat 2 is still sounding, so the jump back
    // has a note to end.
    run(seq, callReaching(2.5), 0);
    ASSERT_EQ(seq.currentStepIndex, 3);
    SequencerEventList events;
    seq.advance(kFrames, false, 0.25, kRate, events); // a host loop back to 0.25
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(describe(events[0]), "off 60");
    EXPECT_EQ(describe(events[1]), "on 60") << "step 0 sounds at once at the new beat";
    EXPECT_EQ(seq.currentStepIndex, 1);
    EXPECT_DOUBLE_EQ(seq.previousStepPosition, 0.25);
    EXPECT_DOUBLE_EQ(seq.nextStepPosition, 1.25);
    EXPECT_DOUBLE_EQ(seq.previousBeatPosition, 0.25);
}

TEST(SequencerAdvance, ALaggingClockRestartsWithTheResetFlagAndCatchesUpStepByStepWithout) {
    for (const bool reset : {true, false}) {
        OrbelSequencer seq = runningWith({60});
        SequencerEventList events;
        seq.advance(kFrames, reset, 0.0, kRate, events); // step 0 at beat 0
        // With the flag the pattern starts over at the clock's beat. Without it, step 1 sounds now
        // although it was due at beat 1, and each further call makes up one more step, so the due
        // beats stay on the old grid at 2.0 and 3.0.
        seq.advance(kFrames, reset, 5.0, kRate, events); // the clock leaps five beats ahead
        if (reset) {
            EXPECT_EQ(seq.currentStepIndex, 1) << "step 0 again, at beat 5";
            EXPECT_DOUBLE_EQ(seq.previousStepPosition, 5.0);
            EXPECT_DOUBLE_EQ(seq.nextStepPosition, 6.0);
        } else {
            EXPECT_EQ(seq.currentStepIndex, 2) << "one step per call";
            EXPECT_DOUBLE_EQ(seq.nextStepPosition, 2.0);
            seq.advance(kFrames, reset, 5.0 + kStretchBeats, kRate, events);
            EXPECT_EQ(seq.currentStepIndex, 3);
            EXPECT_DOUBLE_EQ(seq.nextStepPosition, 3.0);
        }
    }
}

TEST(SequencerAdvance, AStoppedSequencerOnlyEndsItsNotesAndKeepsItsBeat) {
    OrbelSequencer seq = runningWith({60});
    run(seq, 1);
    seq.isRunning = 0;
    // A running pattern would sound again at beat 1 within this span. Stopped, it yields just the
    // end of the first note, and neither the step index nor the stored beat moves.
    const auto heard = run(seq, callReaching(1.5), kStretchBeats);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front().text, "off 60");
    EXPECT_EQ(seq.currentStepIndex, 1);
    EXPECT_DOUBLE_EQ(seq.previousBeatPosition, 0.0);
}

TEST(SequencerAdvance, ReleasingListsEverySoundingNoteOnceAndEmptiesTheList) {
    OrbelSequencer seq;
    // Key 60 stands in the list twice and gets two note-offs, one for each entry.
    for (const std::uint8_t n : {60, 64, 60}) seq.sequencerNotes.push_back(n);
    SequencerEventList events;
    seq.releaseSequencerNotes(events);
    // Releasing appends to the event list instead of clearing it, so this second call, with no
    // notes left, leaves the three events in place.
    seq.releaseSequencerNotes(events);
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, SequencerEvent::Kind::noteOff);
        EXPECT_EQ(events[i].velocity, 0);
        EXPECT_EQ(events[i].channel, 0);
    }
    EXPECT_EQ(events[1].note, 64);
    EXPECT_TRUE(seq.sequencerNotes.empty());
}

TEST(SequencerAdvance, AFullChordOfHeldKeysAdvancesWithoutAllocatingOnTheRenderThread) {
    OrbelSequencer seq;
    seq.isRunning = 1;
    // A full gate puts one chord's note-offs and the next chord's note-ons in the same stretch,
    // which gives the event list its fullest load in this test.
    seq.gate = 1.0;
    for (std::size_t i = 0; i < NoteList::kCapacity; ++i) seq.heldNotes.push_back(static_cast<std::uint8_t>(i % 128));
    SequencerEventList events;
    std::size_t most = 0;
    testkit::RenderAllocationWatch watch;
    {
        // The held keys and the event list are set up before this scope opens, so only the advance
        // loop runs as render-thread work.
        platform::RenderThreadScope scope;
        // 400 calls cover about 4.6 beats, enough for chord changes at beats 1, 2, 3 and 4.
        for (int i = 0; i < 400; ++i) {
            seq.advance(kFrames, true, i * kStretchBeats, kRate, events);
            most = std::max(most, events.size());
        }
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_EQ(most, 2 * NoteList::kCapacity) << "a whole chord's note-offs and note-ons fit";
}
