/*
 * Exercises the kernels of five oscillator banks through UnitRig, which holds a unit, renders
 * frames in cycles of a chosen size and keeps the output for reading. Calls such as startNote and
 * stopNote on the unit are queued and take effect at the start of the next cycle, so the tests
 * render before they look at voice state. Constant tables turn the output into a plain reading of
 * gain, while pitch is measured from zero crossings. Other tests cover parameter ranges, ramps,
 * table lifetime, a full queue, calls from a second thread and pinned checksums of a fixed
 * passage.
 */
#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBankAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PolysynthTesting.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using polytest::UnitRig;
using B = VLBankParameters;
// Turns durations into frame counts in these tests: 0.01 s is 441 frames and 0.001 s about 44. The
// figures hold only while the rigs render at this same rate.
constexpr double kRate = 44100.0;

using polytest::checkPitchAndBend;

TEST(VLBankDSPKernel, EveryMemberSoundsTheNoteAtItsPitchUnderTheBend) {
    checkPitchAndBend<VLPWMOscillatorBankAudioUnit>("pulse width");
    checkPitchAndBend<VLMorphingOscillatorBankAudioUnit>("morphing");
    checkPitchAndBend<VLPhaseDistortionOscillatorBankAudioUnit>("phase distortion");
    checkPitchAndBend<VLOscillatorBankAudioUnit>("oscillator");
    checkPitchAndBend<VLFMOscillatorBankAudioUnit>("FM");
}

// With a table of constant 1 and no attack, the oscillator's shape and frequency drop out and a
// sample is just the voice's gain. That lets one expected number stand for all 256 frames and all
// buffers.
template <class Unit>
void checkHalfTheModule(const char* name) {
    struct Case {
        std::uint32_t channels;
        int velocity;
        float expected;
    };
    // Gain goes with the square of velocity over 127, then is halved. Velocity 64 gives 0.504,
    // squared 0.254, so the expected sample is about 0.127. The number of buffers must not alter
    // the level, hence 1, 2 and 4 with the same 0.5.
    const Case cases[] = {
        {2, 127, 0.5f}, {1, 127, 0.5f}, {4, 127, 0.5f}, {2, 64, 0.5f * (64.0f / 127) * (64.0f / 127)},
        {2, 200, 0.5f}, // a velocity above 127 counts as 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name) + ": " + std::to_string(c.channels) + " buffers, velocity " +
                     std::to_string(c.velocity));
        UnitRig<Unit> rig(c.channels);
        polytest::fillTables(*rig.unit, 512, 1.0f);
        rig.unit->setValue(B::attackDuration, 0.0f);
        rig.kernel().startNote(60, c.velocity, 100.0f);
        rig.render(256);
        // Checks the very first frame too, so an attack of 0 has to reach full level at once.
        for (std::uint32_t ch = 0; ch < c.channels; ++ch)
            for (float x : rig.channel(ch)) ASSERT_NEAR(x, c.expected, 1e-6f) << "buffer " << ch;
    }
}

TEST(VLBankDSPKernel, AFullVoiceGivesHalfItsModulesOutputInEveryBufferOfTheList) {
    checkHalfTheModule<VLMorphingOscillatorBankAudioUnit>("morphing");
    checkHalfTheModule<VLPhaseDistortionOscillatorBankAudioUnit>("phase distortion");
    checkHalfTheModule<VLOscillatorBankAudioUnit>("oscillator");
    checkHalfTheModule<VLFMOscillatorBankAudioUnit>("FM");
}

// The frequency over time, from the zero crossings of windows of `window` frames.
std::vector<double> frequencyTrack(const std::vector<float>& x, std::size_t window) {
    // Windows overlap by three quarters, as the start moves on by window / 4. The window must
    // therefore be at least 4 frames, or the start would never advance. A signal shorter than one
    // window gives an empty track.
    std::vector<double> track;
    for (std::size_t from = 0; from + window <= x.size(); from += window / 4)
        track.push_back(polytest::crossingFrequency(x, kRate, from, from + window));
    return track;
}

TEST(VLBankDSPKernel, VibratoSwingsTheDepthAtItsRateWithAPhaseThatRunsOnAcrossCalls) {
    // The vibrato phase counts every frame rendered, so the cycle size changes nothing.
    std::vector<float> reference;
    // The first pass, at 4096 frames a cycle, becomes the reference; the later ones must match it
    // bit for bit, with no tolerance. Any state stepped once per cycle instead of once per frame
    // would break the match.
    for (std::uint32_t block : {4096u, 64u, 1000u, 1u}) {
        SCOPED_TRACE(block);
        UnitRig<VLOscillatorBankAudioUnit> rig;
        polytest::fillTables(*rig.unit);
        rig.unit->setValue(B::attackDuration, 0.0f);
        rig.unit->setValue(B::vibratoDepth, 1.0f);
        rig.unit->setValue(B::vibratoRate, 5.0f);
        rig.unit->startNote(69, 127, 440.0f);
        // Cycles of one frame render only 8820 frames, a single vibrato period. The comparison
        // runs over the rig's own length, so this shorter output is held against the start of the
        // reference.
        rig.render(block == 1 ? 8820 : 88200, block);
        if (reference.empty()) {
            reference = rig.channel(0);
            continue;
        }
        for (std::size_t i = 0; i < rig.channel(0).size(); ++i) ASSERT_EQ(rig.channel(0)[i], reference[i]) << i;
    }
    // 882 frames are 20 ms, long enough for nearly nine periods of 440 Hz and short against the
    // 8820 frames of a vibrato cycle, so the swing isn't averaged away.
    const auto track = frequencyTrack(reference, 882);
    const auto [low, high] = std::minmax_element(track.begin(), track.end());
    // A depth of 1 is one semitone each way: about 466.2 Hz at the top and 415.3 Hz at the bottom.
    // The 2 Hz of slack covers the averaging inside a window.
    EXPECT_NEAR(*high, 440.0 * std::exp2(1.0 / 12), 2.0);
    EXPECT_NEAR(*low, 440.0 * std::exp2(-1.0 / 12), 2.0);
    // One upward pass through 440 Hz marks one vibrato cycle. The count may be off by one because
    // a pass can fall at either end of the track.
    int rises = 0;
    for (std::size_t i = 1; i < track.size(); ++i) rises += track[i - 1] < 440.0 && track[i] >= 440.0;
    EXPECT_NEAR(rises, 10, 1) << "five cycles a second over two seconds";

    struct Still { float depth, rate; };
    // Either a depth of 0 or a rate of 0 must leave the pitch at 440 Hz. A rate of 0 freezes the
    // phase, so this also shows that it rests where the vibrato adds no offset.
    for (const Still s : {Still{0.0f, 5.0f}, Still{1.0f, 0.0f}}) {
        UnitRig<VLOscillatorBankAudioUnit> rig;
        polytest::fillTables(*rig.unit);
        rig.unit->setValue(B::vibratoDepth, s.depth);
        rig.unit->setValue(B::vibratoRate, s.rate);
        rig.unit->startNote(69, 127, 440.0f);
        rig.render(44100);
        // Measuring from frame 5000 leaves the onset of the note out.
        EXPECT_NEAR(polytest::crossingFrequency(rig.channel(0), kRate, 5000, 44100), 440.0, 0.05)
            << "depth " << s.depth << ", rate " << s.rate;
    }
}

TEST(VLBankDSPKernel, TheStageMachineFollowsNotesMIDIAndRelease) {
    using polytest::midi;
    // One action against the rig. The note is used by start, startLoud and stop, and the message
    // only by event; render lets enough time pass for an envelope to run out.
    struct Step {
        enum Kind { start, startLoud, stop, event, render } kind;
        int note = 60;
        AUMIDIEvent message{};
    };
    // After the last step, count is compared with the number of playing voices and stage with the
    // state of note 60: 0 when silent, 1 when held, 2 when releasing.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int count;
        int stage;
    };
    // The low four bits of a status byte are the channel, and the cases vary them (0x95, 0x8F,
    // 0xB7) to show that it is ignored. A rejected message must leave the state as the earlier
    // steps made it, so some of these cases begin with a note on and expect it to survive.
    const Case cases[] = {
        {"note on", {{Step::start}}, 1, 1},
        {"a second note on adds no voice", {{Step::start}, {Step::startLoud}}, 1, 1},
        {"note off releases", {{Step::start}, {Step::stop}}, 1, 2},
        {"the release ends and the voice leaves", {{Step::start}, {Step::stop}, {Step::render}}, 0, 0},
        {"a note off for a silent note does nothing", {{Step::stop}}, 0, 0},
        {"a second note off does nothing", {{Step::start}, {Step::stop}, {Step::stop}}, 1, 2},
        {"a releasing voice is held again", {{Step::start}, {Step::stop}, {Step::start}}, 1, 1},
        {"a held voice at sustain 0 stays", {{Step::start}, {Step::render}}, 1, 1},
        {"MIDI note on, any channel", {{Step::event, 60, midi(0x95, 60, 100)}}, 1, 1},
        {"MIDI note on with velocity 0 releases", {{Step::start}, {Step::event, 60, midi(0x90, 60, 0)}}, 1, 2},
        {"MIDI note off", {{Step::start}, {Step::event, 60, midi(0x8F, 60, 64)}}, 1, 2},
        {"MIDI bytes of 128 or more are dropped", {{Step::event, 60, midi(0x90, 60, 200)}}, 0, 0},
        {"two-byte messages are dropped", {{Step::event, 60, midi(0x90, 60, 100, 2)}}, 0, 0},
        {"controller 123 silences at once", {{Step::start}, {Step::event, 60, midi(0xB7, 123, 0)}}, 0, 0},
        {"controller 64 changes nothing", {{Step::start}, {Step::event, 60, midi(0xB0, 64, 127)}}, 1, 1},
        {"pitch bend changes nothing", {{Step::start}, {Step::event, 60, midi(0xE0, 0, 127)}}, 1, 1},
        {"notes above 127 are ignored", {{Step::start, 200}, {Step::stop, 200}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig<VLPWMOscillatorBankAudioUnit> rig;
        // Sustain 0 makes a held voice fall silent without ending it, which separates silence from
        // release. Decay and release last 441 frames: the render step's 4410 outlast them, while
        // the 64 after a step do not, so stage 2 can still be seen even after two note offs.
        rig.unit->setValue(B::sustainLevel, 0.0f);
        rig.unit->setValue(B::decayDuration, 0.01f);
        rig.unit->setValue(B::releaseDuration, 0.01f);
        for (const Step& s : c.steps) {
            const auto note = static_cast<std::uint8_t>(s.note);
            switch (s.kind) {
            case Step::start: rig.unit->startNote(note, 100); break;
            case Step::startLoud: rig.unit->startNote(note, 127); break;
            case Step::stop: rig.unit->stopNote(note); break;
            case Step::event: {
                // The event is handed straight to the kernel instead of being queued by the unit,
                // so the scope covers the call and ends with this block.
                platform::RenderThreadScope scope;
                rig.kernel().handleMIDIEvent(s.message);
                break;
            }
            case Step::render: rig.render(4410); break;
            }
            rig.render(64); // queued calls act at the start of the next cycle
        }
        EXPECT_EQ(rig.kernel().playingNotesCount, c.count);
        EXPECT_EQ(rig.kernel().noteState(60).stage, c.stage);
    }
}

// The release starts at frame 256 and lasts 441 frames, so it ends at frame 697, inside the third
// call (512 to 767). The voice must count as playing after the second call and be gone after the
// third, yet the third call's samples before frame 697 must still be in the output.
TEST(VLBankDSPKernel, AReleasedVoiceLeavesInTheCallItsEnvelopeFallsSilentAfterAddingItsSamples) {
    UnitRig<VLOscillatorBankAudioUnit> rig;
    polytest::fillTables(*rig.unit, 64, 1.0f);
    rig.unit->setValue(B::attackDuration, 0.0f);
    rig.unit->setValue(B::releaseDuration, 0.01f); // 441 frames
    rig.unit->startNote(60, 127);
    rig.render(256);
    rig.unit->stopNote(60);
    rig.render(256);
    EXPECT_EQ(rig.kernel().playingNotesCount, 1);
    rig.render(256);
    EXPECT_EQ(rig.kernel().playingNotesCount, 0);
    const auto& out = rig.channel(0);
    EXPECT_GT(out[256 + 300], 0.0f) << "the releasing call still adds its samples";
    EXPECT_EQ(out[256 + 441], 0.0f);
    // From the first releasing frame on, the level may only fall or stay, so a click or a restart
    // at the cycle boundary at 512 would show here.
    for (std::size_t i = 257; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]);
}

TEST(VLBankDSPKernel, ValuesAreHeldToTheSetterAndTheTreeRanges) {
    // The same input is sent by two routes with ranges of their own. For the bend the setter
    // allows 48 semitones each way and the tree 24, so 36 passes the first unchanged and becomes
    // 24 through the second.
    struct Case {
        const char* name;
        AUParameterAddress address;
        float input;
        float bySetter;
        float byTree;
    };
    const Case cases[] = {
        {"bend", B::pitchBend, 36, 36, 24},
        {"bend below", B::pitchBend, -60, -48, -24},
        {"attack", B::attackDuration, 150, 99, 99},
        {"attack above its declared maximum", B::attackDuration, 5, 5, 5},
        {"sustain below", B::sustainLevel, -1, 0, 0},
        {"vibrato depth", B::vibratoDepth, 30, 24, 24},
        {"vibrato rate", B::vibratoRate, 1000, 600, 600},
        {"detuning", B::detuningOffset, 150, 100, 100},
        {"pulse width", VLPWMOscillatorBankMember::pulseWidth, 1.5f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig<VLPWMOscillatorBankAudioUnit> setter(2, false);
        setter.unit->setValue(c.address, c.input);
        EXPECT_EQ(setter.unit->value(c.address), c.bySetter);
        EXPECT_EQ(setter.kernel().value(c.address), c.bySetter);
        // A fresh rig keeps the setter's result out of this half. A value from the tree is
        // readable through getParameter at once, and after allocation it must be the one in force,
        // with no ramp towards it.
        UnitRig<VLPWMOscillatorBankAudioUnit> tree(2, false);
        tree.unit->parameterTree()->parameterWithAddress(c.address)->setValue(c.input);
        EXPECT_EQ(tree.kernel().getParameter(c.address), c.byTree);
        ASSERT_TRUE(tree.unit->allocateRenderResources());
        EXPECT_EQ(tree.kernel().value(c.address), c.byTree) << "in force from the allocation";
    }
    // The pulse-width bank has no parameter at address 20: the set is dropped and both reads give
    // 0 instead of failing.
    UnitRig<VLPWMOscillatorBankAudioUnit> unknown(2, false);
    unknown.unit->setValue(20, 3.0f);
    EXPECT_EQ(unknown.kernel().getParameter(20), 0.0f);
    EXPECT_EQ(unknown.unit->value(20), 0.0f);
}

TEST(VLBankDSPKernel, MemberValuesAreHeldToTheirOwnRanges) {
    UnitRig<VLMorphingOscillatorBankAudioUnit> morph;
    morph.unit->setValue(VLMorphingOscillatorBankMember::index, 4.0f);
    EXPECT_EQ(morph.unit->value(VLMorphingOscillatorBankMember::index), 3.0f);
    UnitRig<VLPhaseDistortionOscillatorBankAudioUnit> pd(2, false);
    pd.unit->setValue(VLPhaseDistortionOscillatorBankMember::phaseDistortion, -1.0f);
    EXPECT_EQ(pd.kernel().value(VLPhaseDistortionOscillatorBankMember::phaseDistortion), -1.0f)
        << "the negative half is accepted although the declared minimum is 0";
    // One value goes in by the setter and the other by the tree, and both stop at 1000, so for
    // these the two routes share an upper limit.
    UnitRig<VLFMOscillatorBankAudioUnit> fm(2, false);
    fm.unit->setValue(VLFMOscillatorBankMember::carrierMultiplier, 2000.0f);
    fm.unit->parameterTree()->parameterWithAddress(VLFMOscillatorBankMember::modulationIndex)->setValue(2000.0f);
    EXPECT_EQ(fm.unit->value(VLFMOscillatorBankMember::carrierMultiplier), 1000.0f);
    EXPECT_EQ(fm.kernel().getParameter(VLFMOscillatorBankMember::modulationIndex), 1000.0f);
    UnitRig<VLOscillatorBankAudioUnit> osc(2, false);
    EXPECT_EQ(osc.unit->parameterTree()->allParameters().size(), 8u) << "the eight common parameters only";
}

TEST(VLBankDSPKernel, ARampLastsItsFramesWhateverTheCallSizes) {
    // Ramps advance by the frames rendered, not by one step per render call.
    // Each call renders at the value its start has reached.
    for (std::uint32_t block : {1u, 3u, 8u, 63u}) {
        SCOPED_TRACE(block);
        // Both rigs ramp over 64 frames and then render one extra frame, whose call picks up the
        // value reached at its start. That start is frame 63 for the first rig, still short of
        // 100, and frame 64 for the second, exactly at 100. The pair pins the ramp's length to the
        // frame for cycles that do and don't divide 64.
        UnitRig<VLPWMOscillatorBankAudioUnit> short_(2), whole(2);
        for (auto* rig : {&short_, &whole}) {
            rig->unit->setRampDuration(64.0 / kRate);
            rig->unit->parameterTree()->parameterWithAddress(B::vibratoRate)->setValue(100.0f);
        }
        short_.render(63, block);
        short_.render(1);
        EXPECT_LT(short_.kernel().value(B::vibratoRate), 100.0f) << "under way at frame 63";
        whole.render(64, block);
        whole.render(1);
        EXPECT_EQ(whole.kernel().value(B::vibratoRate), 100.0f) << "there at frame 64";
    }
}

TEST(VLBankDSPKernel, TablesAreCheckedKeptAliveWhileBoundAndNotesBeforeThemAreSilent) {
    // The steps build on each other: a note without a table, a note on a filled table, a new table
    // put in while that note sounds, and lastly the old table let go. Their order can't be
    // changed.
    UnitRig<VLOscillatorBankAudioUnit> rig;
    rig.unit->startNote(60, 127);
    rig.render(256);
    EXPECT_EQ(rig.kernel().playingNotesCount, 0) << "no voice starts over a missing table";
    for (float x : rig.channel(0)) ASSERT_EQ(x, 0.0f);

    polytest::fillTables(*rig.unit, 256, 1.0f);
    rig.unit->setWaveformValue(5.0f, 256); // past the table: ignored
    rig.unit->setValue(B::attackDuration, 0.0f);
    rig.unit->startNote(60, 127);
    rig.render(256);
    // Replaces the table for later notes only. Note 60 goes on reading the old one, so two tables
    // are alive until that voice ends.
    rig.unit->setupWaveform(128); // a new, silent table
    EXPECT_EQ(rig.kernel().tables().tablesAlive(), 2u) << "the sounding voice keeps its table";
    EXPECT_EQ(rig.unit->waveformSize(), 128u);
    rig.unit->startNote(61, 127);
    rig.render(256);
    // 0.5 is half of the old table's 1 for note 60, plus 0 from note 61 on the silent table. Had
    // note 60 moved to the new table, the sum would be 0.
    EXPECT_EQ(rig.tail(1)[0], 0.5f) << "the first voice still reads its table, the new one the silent table";
    rig.unit->setValue(B::releaseDuration, 0.0f);
    rig.unit->stopNote(60);
    rig.render(256);
    EXPECT_EQ(rig.kernel().noteState(60).stage, 0);
    // The voice's end only lets go of the table; sweep is then called to free it. The new table
    // remains, being both current and in use by note 61.
    rig.kernel().tables().sweep();
    EXPECT_EQ(rig.kernel().tables().tablesAlive(), 1u) << "freed once no voice holds it";

    UnitRig<VLMorphingOscillatorBankAudioUnit> morph;
    morph.unit->setupWaveform(5, 64);
    morph.unit->setWaveform(7, 1.0f, 0);
    EXPECT_EQ(morph.unit->waveformSize(5), 0u) << "table numbers above 3 are ignored";
    EXPECT_EQ(morph.kernel().tables().tablesAlive(), 0u);
}

TEST(VLBankDSPKernel, AReleaseThatFindsTheQueueFullStillArrives) {
    UnitRig<VLPWMOscillatorBankAudioUnit> rig;
    rig.unit->setValue(B::releaseDuration, 0.001f);
    rig.render(64);
    // Counting this call as the first, the even-numbered ones are starts of note 60 and the
    // odd-numbered ones stops. A queue that fills after an even number of calls thus ends on a
    // start whose stop no longer fits, which is the case under test.
    rig.unit->startNote(61, 100); // so that the last call the queue takes is a note on
    for (int i = 0; i < 1500; ++i) {
        rig.unit->startNote(60, 100);
        rig.unit->stopNote(60);
    }
    rig.render(64);
    // Stage 0 is as good as 2 here, since a release of about 44 frames can finish within the 64
    // rendered.
    EXPECT_NE(rig.kernel().noteState(60).stage, 1) << "released, though the queue held only the first calls";
    rig.unit->stopNote(61);
    rig.render(4096);
    EXPECT_EQ(rig.kernel().playingNotesCount, 0);
}

TEST(VLBankDSPKernel, NotesFromAnotherThreadWhileRenderingAllocateNothingOnTheRenderThread) {
    UnitRig<VLPWMOscillatorBankAudioUnit> rig;
    rig.unit->setValue(B::releaseDuration, 0.001f);
    std::atomic<bool> go{false}, done{false};
    // The thread exists before the watch begins and spins on go, so its creation isn't measured.
    // It then plays 43 notes (0 to 126 in threes) in 200 rounds, a start and a stop each time.
    std::thread player([&] {
        while (!go.load()) std::this_thread::yield();
        for (int round = 0; round < 200; ++round)
            for (std::uint8_t note = 0; note < 128; note += 3) {
                rig.unit->startNote(note, 100);
                rig.unit->stopNote(note);
            }
        done.store(true);
    });
    testkit::RenderAllocationWatch watch;
    go.store(true);
    // The cap on cycles keeps the test from hanging if the player never finishes.
    for (int cycles = 0; !done.load() && cycles < 1000000; ++cycles) rig.render(64, 64);
    // Joining before the last render means no more calls can arrive; 4096 frames then leave ample
    // time for the last releases to end.
    player.join();
    rig.render(4096);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_EQ(rig.kernel().playingNotesCount, 0) << "every note was released and fell silent";
}

// Tables of a constant 1, two held notes, a vibrato.
template <class Kernel>
testkit::KernelKitOptions kitOptions(const char* name) {
    // Decay 0 and sustain 0.5 bring the envelope to a steady level soon after the 1 ms attack, so
    // what still moves in the output comes from the checks themselves.
    return polytest::kitOptions<Kernel>(
        name, [](std::uint32_t) { return 1.0f; },
        [](Kernel& kernel) {
            kernel.setDirectly(B::attackDuration, 0.001f);
            kernel.setDirectly(B::decayDuration, 0.0f);
            kernel.setDirectly(B::sustainLevel, 0.5f);
            kernel.setDirectly(B::vibratoDepth, 0.5f);
            kernel.setDirectly(B::vibratoRate, 3.0f);
        },
        67);
}

TEST(VLBankDSPKernel, EveryMemberPassesTheKernelKit) {
    testkit::runKernelChecks(kitOptions<VLPWMOscillatorBankDSPKernel>("pulse-width bank"));
    testkit::runKernelChecks(kitOptions<VLMorphingOscillatorBankDSPKernel>("morphing bank"));
    testkit::runKernelChecks(kitOptions<VLPhaseDistortionOscillatorBankDSPKernel>("phase-distortion bank"));
    testkit::runKernelChecks(kitOptions<VLFMOscillatorBankDSPKernel>("FM bank"));
    // A constant table: a step of the sustain glides in steps of one cycle each (256 frames, an
    // eighth of the step for the two notes' summed velocity amplitudes of about 1.02).
    auto options = kitOptions<VLOscillatorBankDSPKernel>("oscillator bank");
    // The bound comes to 0.5 × 0.125 × 1.02, about 0.064. A sustain step applied without a glide
    // would jump by about 0.51, eight times as much.
    options.step = testkit::ParameterStep{B::sustainLevel, 0.5f, 1.0f, 1024, 0.5f * 0.125f * 1.02f, 0};
    testkit::runKernelChecks(options);
}

TEST(VLBankDSPKernel, AFixedPassageRendersTheSameBitsAsBefore) {
    // The two numbers of a row are checksums of rendered samples, so even a change in float
    // rounding can fail the test. The morphing, oscillator and FM banks share the same pair: for
    // this passage they must render identical bits, and a change to just one of them breaks that
    // match.
    const polytest::PinnedPassage cases[] = {
        {"pulse-width bank", &polytest::renderChecksum<VLPWMOscillatorBankAudioUnit>, 10503576941408635035ull,
         9443956404087664159ull},
        {"morphing bank", &polytest::renderChecksum<VLMorphingOscillatorBankAudioUnit>, 4302923632365668139ull,
         12269326168974522955ull},
        {"phase-distortion bank", &polytest::renderChecksum<VLPhaseDistortionOscillatorBankAudioUnit>, 9998651853981041471ull,
         12524100132123600407ull},
        {"oscillator bank", &polytest::renderChecksum<VLOscillatorBankAudioUnit>, 4302923632365668139ull,
         12269326168974522955ull},
        {"FM bank", &polytest::renderChecksum<VLFMOscillatorBankAudioUnit>, 4302923632365668139ull,
         12269326168974522955ull},
    };
    polytest::checkPinnedPassages(cases);
}

} // namespace
