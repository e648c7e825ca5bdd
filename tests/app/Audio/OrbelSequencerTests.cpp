/*
 * Exercises the step sequencer's plain state and its fixed-capacity note lists without an audio
 * engine. The tests write public fields straight into a sequencer, call the few methods that act
 * on them and compare the result with the fields or with a copy taken beforehand. They pin the
 * default pattern, the layer choice, what a reposition resets and what it leaves alone, and how a
 * note list behaves when it is full. The last test runs the same operations under a render thread
 * scope, where an allocation or a release would be counted.
 */
#include "app/Audio/OrbelSequencer.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<std::uint8_t> notesOf(const NoteList& list) { return {list.begin(), list.end()}; }

} // namespace

TEST(OrbelSequencer, ANewSequencerPlaysSixteenQuarterNoteStepsAtOneHundredTwentyBeatsPerMinute) {
    const OrbelSequencer seq;
    EXPECT_EQ(seq.tempo, 120.0);
    EXPECT_EQ(seq.isEnabledButtonOn, 0.0);
    EXPECT_EQ(seq.isRunning, 0.0);
    EXPECT_EQ(seq.steps, 16.0);
    EXPECT_EQ(seq.gate, 0.99);
    EXPECT_EQ(seq.division, 0.5);
    EXPECT_EQ(seq.destination, 0.0);
    EXPECT_EQ(seq.velocity, 90);
    for (std::size_t k = 0; k < OrbelSequencer::kStepCount; ++k) {
        EXPECT_EQ(seq.isStepOn[k], 1.0) << k;
        EXPECT_EQ(seq.stepOffset[k], 0.0) << k;
    }
    EXPECT_EQ(seq.currentStepIndex, 0);
    EXPECT_EQ(seq.nextStepPosition, 0.0);
    EXPECT_EQ(seq.nextGateEndPosition, 0.0);
    EXPECT_EQ(seq.previousStepPosition, 0.0);
    EXPECT_EQ(seq.previousBeatPosition, 0.0);
    EXPECT_TRUE(seq.heldNotes.empty());
    EXPECT_TRUE(seq.sequencerNotes.empty());
    EXPECT_TRUE(seq.resetSequencerIfNotHoldingNotes);
    EXPECT_EQ(seq.destinationLayerIndex(), 0);
}

// The accepted range is closed at both ends: 1.999 still gives layer 1, exactly 2.0 gives layer 2,
// and 2.0001 falls back to 0, meaning both layers. NaN and the infinities take the same fallback,
// so they do not turn into an index of their own.
TEST(OrbelSequencer, DestinationSelectsItsWholeLayerInsideZeroToTwoAndBothLayersOtherwise) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double destination;
        int layer;
    };
    const Case cases[] = {
        {0.0, 0}, {0.99, 0}, {1.0, 1}, {1.7, 1}, {1.999, 1}, {2.0, 2},  {2.0001, 0},
        {2.5, 0}, {3.0, 0},  {-0.0, 0}, {-0.5, 0}, {-1.0, 0}, {nan, 0}, {inf, 0}, {-inf, 0},
    };
    OrbelSequencer seq;
    for (const auto& c : cases) {
        seq.destination = c.destination;
        EXPECT_EQ(seq.destinationLayerIndex(), c.layer) << c.destination;
    }
}

TEST(OrbelSequencer, RepositionRestartsThePatternAtTheBeatAndKeepsPatternAndNotes) {
    OrbelSequencer seq;
    seq.currentStepIndex = 7;
    seq.nextStepPosition = 12.0;
    seq.nextGateEndPosition = 12.5;
    seq.previousStepPosition = 11.0;
    seq.previousBeatPosition = 11.7;
    seq.steps = 5.0;
    seq.stepOffset[3] = -12.0;
    seq.isStepOn[2] = 0.0;
    seq.heldNotes.push_back(60);
    seq.sequencerNotes.push_back(48);
    // The copy is taken after the fields are changed, so the pattern and note comparisons below
    // run against values that differ from the defaults.
    const OrbelSequencer before = seq;

    seq.reposition(3.25);

    EXPECT_EQ(seq.currentStepIndex, 0);
    EXPECT_EQ(seq.nextStepPosition, 3.25);
    EXPECT_EQ(seq.nextGateEndPosition, 3.25);
    EXPECT_EQ(seq.previousStepPosition, 3.25);
    EXPECT_EQ(seq.previousBeatPosition, 3.25);
    EXPECT_EQ(seq.steps, before.steps);
    EXPECT_EQ(seq.stepOffset, before.stepOffset);
    EXPECT_EQ(seq.isStepOn, before.isStepOn);
    EXPECT_EQ(seq.heldNotes, before.heldNotes);
    EXPECT_EQ(seq.sequencerNotes, before.sequencerNotes);
}

TEST(OrbelSequencer, HeldNotesKeepPressOrderAndDuplicatesAndReleaseRemovesEveryOccurrence) {
    OrbelSequencer seq;
    for (const std::uint8_t note : {60, 64, 60, 67, 60}) ASSERT_TRUE(seq.heldNotes.push_back(note));
    EXPECT_EQ(notesOf(seq.heldNotes), (std::vector<std::uint8_t>{60, 64, 60, 67, 60}));

    // 60 was pressed three times, so one release takes out three entries and leaves 64 and 67 in
    // their pressing order.
    EXPECT_EQ(seq.heldNotes.removeAll(60), 3u);
    EXPECT_EQ(notesOf(seq.heldNotes), (std::vector<std::uint8_t>{64, 67}));
    EXPECT_EQ(seq.heldNotes.removeAll(61), 0u);
    EXPECT_EQ(notesOf(seq.heldNotes), (std::vector<std::uint8_t>{64, 67}));
    EXPECT_EQ(seq.heldNotes[1], 67);

    seq.heldNotes.clear();
    EXPECT_TRUE(seq.heldNotes.empty());
}

TEST(OrbelSequencer, AFullNoteListRefusesANoteAndStaysAsItWas) {
    NoteList list;
    for (std::size_t i = 0; i < NoteList::kCapacity; ++i) {
        ASSERT_TRUE(list.push_back(static_cast<std::uint8_t>(i))) << i;
    }
    const NoteList full = list;
    EXPECT_FALSE(list.push_back(1));
    EXPECT_EQ(list.size(), NoteList::kCapacity);
    EXPECT_EQ(list, full);
    // Room made by a release is usable again.
    EXPECT_EQ(list.removeAll(9), 1u);
    EXPECT_TRUE(list.push_back(9));
    // The removal closes the gap, so the new note goes to the last index and not back to where 9
    // was.
    EXPECT_EQ(list[NoteList::kCapacity - 1], 9);
}

TEST(OrbelSequencer, NoteChangesRepositioningAndCopiesAllocateNothingOnTheRenderThread) {
    OrbelSequencer seq;
    OrbelSequencer copy;
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        for (std::uint8_t note = 0; note < 200; ++note) {
            seq.heldNotes.push_back(note);
            seq.sequencerNotes.push_back(note);
        }
        seq.heldNotes.removeAll(100);
        seq.reposition(8.0);
        copy = seq;
        seq.sequencerNotes.clear();
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    // The held notes lost one of 200, hence 199. The copy was taken before the clear, so it still
    // has all 200 sequencer notes.
    EXPECT_EQ(copy.heldNotes.size(), 199u);
    EXPECT_EQ(copy.sequencerNotes.size(), 200u);
}
