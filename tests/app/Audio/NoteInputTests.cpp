/*
 * Feeds notes, wheel moves and controllers into the fixture's conductor and checks what comes out:
 * the held-note list, the notes that are on in the instrument core, and the notifications
 * collected in `seen`. The whole suite runs once as the standalone program and once as the
 * plug-in, with plugIn() choosing the expectation where the two differ. Some effects land later on
 * the processing queue, so those cases wait for the value or drain the queue before reading it.
 * Announcements made on the render thread stay back until the virtual clock is advanced.
 */
#include "ConductorFixture.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using NoteInput = ConductorFixture;

// Copies the conductor's note list into a vector, so that a whole list, including order and
// repeats, can be compared with one literal.
std::vector<std::uint8_t> held(const Conductor& conductor) {
    const NoteList notes = conductor.heldNotes();
    return {notes.begin(), notes.end()};
}

TEST_P(NoteInput, TheChannelFilterDropsOtherChannelsYetAnnouncesTheKey) {
    conductor->omniMode = false;
    conductor->midiChannelIn = 3;
    // Channel 4 does not match the filter's 3, so neither the held list nor the core takes the
    // note. The announcement is made before or apart from the filter, and observers still hear of
    // the key.
    conductor->receivedMIDINoteOn(60, 100, 4, std::nullopt, 0);
    EXPECT_TRUE(held(*conductor).empty());
    EXPECT_TRUE(conductor->instrument->core->onNotes().empty());
    EXPECT_EQ(names(), std::vector<std::string>{"KeyPressedViaMIDI"});
    conductor->receivedMIDINoteOn(60, 100, 3, std::nullopt, 0);
    EXPECT_EQ(held(*conductor), std::vector<std::uint8_t>{60});
}

TEST_P(NoteInput, VelocityZeroIsANoteOffAnnouncedBeforeTheKeyPress) {
    conductor->receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
    // Forgets the first press, leaving just what the velocity-zero message announces.
    seen.clear();
    conductor->receivedMIDINoteOn(60, 0, 0, std::nullopt, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"KeyReleasedViaMIDI", "KeyPressedViaMIDI"}));
    // The pointer form of any_cast gives null on a type mismatch, so a payload of another integer
    // type fails here instead of throwing on the next line.
    ASSERT_NE(std::any_cast<std::uint8_t>(&seen[0].userInfo["key"]), nullptr);
    EXPECT_EQ(std::any_cast<std::uint8_t>(seen[0].userInfo["key"]), 60);
    EXPECT_TRUE(held(*conductor).empty());
}

TEST_P(NoteInput, HoldKeepsNotesAndOneNoteOffRemovesEveryPressOfIt) {
    conductor->receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
    conductor->receivedMIDINoteOn(60, 90, 0, std::nullopt, 0);
    EXPECT_EQ(held(*conductor), (std::vector<std::uint8_t>{60, 60}));
    // The held list keeps both presses, but the core has one entry per note, carrying the newer
    // velocity of 90.
    EXPECT_EQ(conductor->instrument->core->onNotes(), (std::vector<NotePair>{{60, 90}}));
    conductor->holdMode = true;
    seen.clear();
    // With hold on, the note-off is neither announced nor allowed to shorten the list: both
    // entries of 60 stay.
    conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(held(*conductor).size(), 2u);
    conductor->holdMode = false;
    conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    EXPECT_TRUE(held(*conductor).empty());
    EXPECT_TRUE(conductor->instrument->core->onNotes().empty());
}

TEST_P(NoteInput, BadNotesAndChannelsAreIgnoredWithALoggedLine) {
    platform::CapturedLog log;
    // MIDI notes end at 127 and zero-based channels at 15, so 200 and 16 are each just one bad
    // argument in an otherwise valid call.
    conductor->playKeyboardNote(200, 100, 0, 0);
    conductor->playKeyboardNote(60, 100, 16, 0);
    EXPECT_TRUE(held(*conductor).empty());
    EXPECT_TRUE(logged(log, "not a MIDI note"));
    EXPECT_TRUE(logged(log, "not a MIDI channel"));
}

TEST_P(NoteInput, MapsVelocitiesThroughTheTaperAndRefusesTapersOfZeroOrLess) {
    struct Case {
        double taper;
        int in, out;
    };
    // The curve is (in / 127)^(1 / taper) * 127, truncated. For taper 2 and input 64 that is
    // sqrt(0.5039) * 127 = 90.15, giving 90; for taper 0.5 it is 0.5039 squared * 127 = 32.25,
    // giving 32.
    for (const Case c : {Case{1, 100, 100}, Case{1, 127, 127}, Case{2, 64, 90}, Case{0.5, 64, 32}, Case{2, 0, 0}}) {
        ASSERT_TRUE(conductor->setVelocityTaper(c.taper));
        const double expected = std::trunc(std::pow(c.in / 127.0, 1 / c.taper) * 127);
        EXPECT_EQ(conductor->mappedVelocity(static_cast<std::uint8_t>(c.in)), expected) << c.taper << " " << c.in;
        // The tolerance of 1 covers rounding: a product that lands a hair under a whole number
        // truncates to the one below.
        EXPECT_NEAR(expected, c.out, 1) << "the documented curve";
    }
    platform::CapturedLog log;
    // NaN compares false with everything, so a plain "less than or equal to zero" check would let
    // it through.
    for (double bad : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(conductor->setVelocityTaper(bad));
    // 2 is the taper of the last case in the loop above; a refused value leaves the previous one
    // in force.
    EXPECT_EQ(conductor->velocityTaper(), 2);
    EXPECT_TRUE(logged(log, "velocity taper"));
}

TEST_P(NoteInput, ThePitchWheelBendsBothLayersOnTheProcessingQueue) {
    struct Case {
        std::uint16_t wheel;
        double semitones;
    };
    // The expected bend is (wheel / 16384 - 0.5) * 4 semitones. 0 gives -2 and 8192 gives 0, but
    // the top position 16383 gives about 1.99976, because the divisor is one more than the largest
    // wheel value.
    for (const Case c : {Case{0, -2}, Case{8192, 0}, Case{16383, 2 * (16383.0 / 16384 - 0.5) * 2}}) {
        seen.clear();
        conductor->receivedMIDIPitchWheel(c.wheel, 0, std::nullopt, 0);
        // The bend is applied on another queue, so the sampler is polled until it arrives; reading
        // it straight after the call would race.
        EXPECT_TRUE(testkit::waitUntil([&] {
            return std::fabs(conductor->instrument->core->sampler1->pitchBend() - c.semitones) < 1e-6;
        })) << c.wheel;
        EXPECT_NEAR(conductor->instrument->core->globalbend.load(), c.semitones, 1e-6);
        ASSERT_EQ(names(), std::vector<std::string>{"PitchBendViaMIDI"});
        ASSERT_NE(std::any_cast<float>(&seen[0].userInfo["pitchBend"]), nullptr);
        // The announcement carries the wheel as a fraction from 0 to just under 1, not in
        // semitones: 8192 is posted as 0.5.
        EXPECT_FLOAT_EQ(std::any_cast<float>(seen[0].userInfo["pitchBend"]), c.wheel / 16384.0f);
    }
}

TEST_P(NoteInput, TheModWheelAtZeroCountsOnlyInTheStandaloneProgram) {
    // The wheel's own announcement; the parameter it moves posts under its own name from the
    // processing queue, in no fixed order with it.
    const auto wheelPosts = [&] {
        std::vector<std::uint8_t> values;
        for (auto& s : seen)
            if (s.name == "ModWheelViaMIDI") values.push_back(std::any_cast<std::uint8_t>(s.userInfo["modwheel"]));
        return values;
    };
    conductor->receivedMIDIController(1, 127, 0, std::nullopt, 0);
    ASSERT_TRUE(testkit::waitUntil([&] { return conductor->modValue.load() == 127; }));
    // An empty block run with sync returns after the work queued ahead of it, which makes it a
    // barrier for the processing queue.
    conductor->midiProcessingQueue->sync([] {}); // the moved parameter has posted
    clock->advance(0.01);
    ASSERT_EQ(wheelPosts(), std::vector<std::uint8_t>{127});

    conductor->receivedMIDIController(1, 0, 0, std::nullopt, 0);
    if (plugIn()) {
        clock->advance(0.01);
        // Still the one post from the 127 move: in the plug-in a zero is neither announced nor
        // stored, so there is no change to wait for.
        EXPECT_EQ(wheelPosts().size(), 1u) << "ignored";
        EXPECT_EQ(conductor->modValue.load(), 127);
    } else {
        ASSERT_TRUE(testkit::waitUntil([&] { return conductor->modValue.load() == 0; }));
        conductor->midiProcessingQueue->sync([] {});
        clock->advance(0.01);
        EXPECT_EQ(wheelPosts().size(), 2u);
    }
}

TEST_P(NoteInput, ASetUpChangeOpensEachNewSourceOnce) {
    conductor->midi->createVirtualOutputPort(4242, std::string("Pixtorn Test Source"));
    conductor->receivedMIDISetupChange();
    // The repeat finds the source already known and must not add a second entry for it.
    conductor->receivedMIDISetupChange();
    clock->advance(0.01);
    const auto count = std::count_if(conductor->midiInputs.begin(), conductor->midiInputs.end(),
                                     [](const MIDIInput& i) { return i.name == "Pixtorn Test Source"; });
    EXPECT_EQ(count, 1);
    for (const auto& input : conductor->midiInputs) EXPECT_TRUE(input.isOpen);
    conductor->midi->destroyVirtualOutputPort();
}

TEST_P(NoteInput, ARunningSequencerOnBothLayersOnlyHoldsTheKey) {
    conductor->instrument->seq.isRunning = 1;
    conductor->instrument->seq.destination = 0;
    // A non-zero step makes a restart visible, since a restart puts the index back to 0.
    conductor->instrument->seq.currentStepIndex = 5;
    conductor->playKeyboardNote(60, 100, 0, 0);
    EXPECT_EQ(held(*conductor), std::vector<std::uint8_t>{60});
    EXPECT_TRUE(conductor->instrument->core->onNotes().empty());
    // The plug-in restarts the pattern at the first key; the standalone program leaves it to its tempo engine.
    EXPECT_EQ(conductor->instrument->seq.currentStepIndex, plugIn() ? 0 : 5);
}

// The standalone program's tempo-session engine as a record of what it was told.
class TempoEngineRecord : public TempoSessionEngine {
public:
    // Keeps the calls in order, true for a start and false for a stop, so that a redundant call
    // shows up as an extra element.
    void setIsPlaying(bool playing) override { calls.push_back(playing); }
    bool isLinkEnabled() const override { return linkEnabled; }
    std::vector<bool> calls;
    bool linkEnabled = false;
};

TEST_P(NoteInput, OnlyTheStandaloneProgramStartsAndStopsItsTempoEngineWithTheFirstAndLastKey) {
    auto tempo = std::make_shared<TempoEngineRecord>();
    conductor->setSequencerAU(tempo);
    conductor->instrument->seq.isRunning = 1;
    // The first key starts the engine. The second key and the release of 60 make no call because
    // another key is still down; releasing 64 empties the held list and stops it, giving {true,
    // false}.
    conductor->playKeyboardNote(60, 100, 0, 0);
    conductor->playKeyboardNote(64, 100, 0, 0);
    conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    conductor->receivedMIDINoteOff(64, 0, 0, std::nullopt, 0);
    EXPECT_EQ(tempo->calls, plugIn() ? std::vector<bool>{} : (std::vector<bool>{true, false}));
    tempo->calls.clear();
    tempo->linkEnabled = true; // a shared tempo session keeps playing
    conductor->playKeyboardNote(60, 100, 0, 0);
    conductor->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    // With the link on, the first key still sends a start, but the last release sends no stop.
    EXPECT_EQ(tempo->calls, plugIn() ? std::vector<bool>{} : std::vector<bool>{true});
}

TEST_P(NoteInput, HostMIDIOnTheRenderThreadAllocatesNothingAndIsAnnouncedFromTheMainQueue) {
    std::uint64_t allocations = 0;
    {
        platform::RenderThreadScope render;
        testkit::RenderAllocationWatch watch;
        conductor->receivedMIDINoteOn(64, 100, 0, std::nullopt, 0);
        conductor->receivedMIDIPitchWheel(8192, 0, std::nullopt, 0);
        conductor->receivedMIDINoteOff(64, 0, 0, std::nullopt, 0);
        // Read before the scope closes, so that allocations made by the assertions below are not
        // part of the count.
        allocations = watch.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(seen.empty()) << "nothing is posted on the render thread";
    clock->advance(0.01);
    // The three kinds of announcement come out in the order their messages came in, although all
    // were held back until the clock moved.
    EXPECT_EQ(names(), (std::vector<std::string>{"KeyPressedViaMIDI", "PitchBendViaMIDI", "KeyReleasedViaMIDI"}));
    EXPECT_EQ(std::any_cast<std::uint8_t>(seen[2].userInfo["key"]), 64);
    EXPECT_EQ(*std::any_cast<std::string>(&seen[0].object), conductor->instrument->uid);
}

// Runs each case above once per deliverable, with deliverableName supplying the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, NoteInput, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
