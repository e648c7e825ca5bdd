/*
 * Plays notes into a 32-voice synth core and reads the voices back, to fix which voice a note
 * gets, how a taken voice fades into its next note and when a voice becomes free. Most tests use
 * SynthRig, which seeds the phases, calls init and renders blocks on a thread marked as the render
 * thread. Calls act on the voices at once until setRenderThreadActive(true); from then on they
 * wait in a queue that the next render empties. The last two tests cover that queue, first filled
 * to its limit, then fed from a second thread.
 */
#include "framework/core/Synth/VLCoreSynth.hpp"

#include "framework/core/Synth/RandomPhase.hpp"
#include "framework/core/Synth/SynthVoice.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
// Segment indices as currentSegment() reports them. The attack lies in segment 2, which the length
// checks below read.
constexpr int kFade = 1;
constexpr int kSustain = 4;
constexpr int kRelease = 5;

// Twelve notes to the octave around note 69 at 440 Hz: note 57 gives 440 × 2^(−12/12) = 220 Hz,
// note 45 gives 110 Hz.
float hz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// A core set up at 44100 Hz with reproducible oscillator phases.
struct SynthRig {
    std::unique_ptr<VLCoreSynth> core = std::make_unique<VLCoreSynth>();
    std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);

    explicit SynthRig(double rate = kRate, std::uint32_t seed = 1) {
        // The phase generator is shared by all cores, so it is reseeded right before init; two
        // rigs built with one seed can then be compared sample by sample.
        VeloraCore::RandomPhase::reseed(seed);
        core->init(rate);
    }

    void render(unsigned frames = VLCoreSynth::kBlockFrames, float fill = 0.0f) {
        std::fill(left.begin(), left.end(), fill);
        std::fill(right.begin(), right.end(), fill);
        float* out[2] = {left.data(), right.data()};
        platform::RenderThreadScope scope;
        core->render(2, frames, out);
    }
    void blocks(int count) {
        for (int i = 0; i < count; ++i) render();
    }
    void play(int note, unsigned velocity = 100) { core->playNote(static_cast<unsigned>(note), velocity, hz(note)); }
    // The voice holding `note`, or −1.
    int voiceOf(int note) const {
        // Scans upwards, so of two voices with the same note the lower index is returned. A voice
        // fading towards another note is still found under its old one, as noteNumber changes when
        // the fade ends.
        for (unsigned i = 0; i < VLCoreSynth::kVoiceCount; ++i)
            if (core->voice(i).noteNumber == note) return static_cast<int>(i);
        return -1;
    }
    int segmentOf(int note) const {
        const int v = voiceOf(note);
        return v < 0 ? -1 : core->voice(static_cast<unsigned>(v)).ampEnvelope.currentSegment();
    }
};

// Notes 40 … 71 on the 32 voices, in order.
void fillVoices(SynthRig& rig) {
    // Voices are handed out in index order, so note n lands on voice n − 40: 45 on voice 5, 71 on
    // voice 31.
    for (int i = 0; i < 32; ++i) rig.play(40 + i);
}

} // namespace

// Each case gets a fresh rig. Unless a case renders blocks itself, nothing is rendered before the
// checks, so they see what the calls alone did. With the envelope times the core starts with, a
// new note is in its sustain at once.
TEST(VLCoreSynth, AssignsStealsRestartsAndSustainsVoicesAsTheRulesSay) {
    struct Case {
        const char* name;
        std::function<void(SynthRig&)> actions;
        int note;          // the note looked up afterwards
        int voice;         // the voice expected to hold it (−1 none)
        int segment;       // its amplitude envelope segment (−1 when no voice holds it)
        int newNote;       // the note the voice takes over after its fade (−1 none)
        unsigned active;   // voices holding a note
    };
    const Case cases[] = {
        {"a note takes the first free voice", [](SynthRig& r) { r.play(60); r.play(62); }, 62, 1, kSustain, -1, 2},
        {"a 33rd note takes the oldest voice when none releases",
         [](SynthRig& r) { fillVoices(r); r.play(100); }, 40, 0, kFade, 100, 32},
        {"a 33rd note takes the oldest releasing voice",
         [](SynthRig& r) {
             // One second of release keeps both stopped voices releasing until note 100 needs a
             // voice. Voice 5 then wins over voice 9 because its note was struck earlier; voice 0
             // is older than both but passed over, as it is not releasing.
             r.core->setAmpReleaseDurationSeconds(1.0f);
             fillVoices(r);
             r.core->stopNote(45, false);
             r.core->stopNote(49, false);
             r.play(100);
         },
         45, 5, kFade, 100, 32},
        {"equally old voices resolve to the lower index",
         [](SynthRig& r) {
             for (int i = 0; i < 32; ++i) r.core->play(static_cast<unsigned>(40 + i), 100, hz(40 + i));
             r.core->play(100, 100, hz(100));
         },
         40, 0, kFade, 100, 32},
        {"equally old releasing voices resolve to the lower index",
         [](SynthRig& r) {
             r.core->setAmpReleaseDurationSeconds(1.0f);
             for (int i = 0; i < 32; ++i) r.core->play(static_cast<unsigned>(40 + i), 100, hz(40 + i));
             // Note 47 on voice 7 is stopped before note 43 on voice 3, yet voice 3 is taken:
             // between voices of equal age the index decides, not the order of the stops.
             r.core->stop(47, false);
             r.core->stop(43, false);
             r.core->play(100, 100, hz(100));
         },
         43, 3, kFade, 100, 32},
        {"a taken voice answers to its old note during the fade",
         [](SynthRig& r) {
             r.core->setAmpReleaseDurationSeconds(1.0f);
             fillVoices(r);
             r.play(100);
             // Voice 0 is already promised to note 100 but still carries note 40, so the note-off
             // finds it and moves it from fade to release. The promise stays in newNoteNumber.
             r.core->stopNote(40, false);
         },
         40, 0, kRelease, 100, 32},
        {"a note struck again restarts its own voice", [](SynthRig& r) { r.play(60); r.blocks(2); r.play(60, 30); }, 60,
         0, kFade, -1, 1},
        {"a note-off with the pedal down keeps the note",
         [](SynthRig& r) {
             r.core->sustainPedal(true);
             r.play(60);
             r.core->stopNote(60, false);
         },
         60, 0, kSustain, -1, 1},
        {"lifting the pedal releases what it held",
         [](SynthRig& r) {
             r.core->setAmpReleaseDurationSeconds(1.0f);
             r.core->sustainPedal(true);
             r.play(60);
             r.play(64);
             r.core->stopNote(60, false);
             // Note 60 had its note-off under the pedal, so the lift releases it. Both voices
             // still count as active, since a releasing voice holds its note until the envelope
             // ends.
             r.core->sustainPedal(false);
         },
         60, 0, kRelease, -1, 2},
        {"a key still down is not released by the pedal",
         [](SynthRig& r) {
             r.core->sustainPedal(true);
             r.play(64);
             r.core->sustainPedal(false);
         },
         64, 0, kSustain, -1, 1},
        {"an immediate stop frees the voice with the pedal down",
         [](SynthRig& r) {
             r.core->sustainPedal(true);
             r.play(60);
             r.core->stopNote(60, true);
         },
         60, -1, -1, -1, 0},
        {"velocity 0 still occupies a voice", [](SynthRig& r) { r.play(60, 0); }, 60, 0, kSustain, -1, 1},
        {"notes past 127 are ignored", [](SynthRig& r) { r.core->playNote(128, 100, 1000.0f); }, 128, -1, -1, -1, 0},
        {"a stop of a note nobody plays changes nothing", [](SynthRig& r) { r.play(60); r.core->stopNote(61, true); },
         60, 0, kSustain, -1, 1},
    };
    for (const Case& c : cases) {
        SynthRig rig;
        c.actions(rig);
        const int v = rig.voiceOf(c.note);
        EXPECT_EQ(v, c.voice) << c.name;
        EXPECT_EQ(rig.segmentOf(c.note), c.segment) << c.name;
        if (v >= 0) {
            EXPECT_EQ(rig.core->voice(static_cast<unsigned>(v)).newNoteNumber, c.newNote) << c.name;
        }
        EXPECT_EQ(rig.core->activeVoiceCount(), c.active) << c.name;
    }
}

// With all voices busy, note 100 takes voice 0. That voice keeps note number 40 through the fade,
// so counting blocks until the number changes measures the fade; one default render is one control
// step of 16 frames.
TEST(VLCoreSynth, ARestartFadesForTenMillisecondsThenTakesUpTheNewNote) {
    SynthRig rig;
    fillVoices(rig);
    rig.blocks(1);
    rig.play(100, 127);
    ASSERT_EQ(rig.segmentOf(40), kFade);
    int fadeBlocks = 0;
    while (rig.core->voice(0).noteNumber == 40 && fadeBlocks < 1000) {
        rig.render();
        ++fadeBlocks;
    }
    // trunc(0.01 × 44100 / 16) = 27 control steps.
    EXPECT_EQ(fadeBlocks, 27);
    const VeloraCore::SynthVoice& v = rig.core->voice(0);
    EXPECT_EQ(v.noteNumber, 100);
    // Velocity 127 gives full volume. The oscillator advances by frequency over rate per sample,
    // about 2637 / 44100 = 0.0598 of a cycle.
    EXPECT_FLOAT_EQ(v.noteVolume, 1.0f);
    EXPECT_FLOAT_EQ(v.noteFrequency, hz(100));
    EXPECT_NEAR(v.osc3.phaseIncrement[0], hz(100) / kRate, 1e-7);
    EXPECT_NE(v.ampEnvelope.currentSegment(), kFade);
}

// Two voices end up meant for note 100, one of them still fading out of note 40. A voice whose
// release ends has to clear its own slot; a search by note number could hit voice 0 instead.
TEST(VLCoreSynth, AVoiceWhoseEnvelopeEndsFreesItselfAndNotAnotherVoiceOfTheSameNote) {
    SynthRig rig;
    rig.core->setAmpReleaseDurationSeconds(0.001f);
    fillVoices(rig);
    rig.play(100); // voice 0 fades out of note 40 and takes over 100 when the fade ends
    rig.core->stopNote(71, true);
    rig.play(100); // no voice holds 100 yet: the freed voice 31 starts it
    ASSERT_EQ(rig.voiceOf(100), 31);
    rig.core->stopNote(100, false); // releases voice 31, the only one holding 100
    // Forty blocks outlast both the 27-step fade of voice 0 and the release of voice 31, which is
    // 0.001 × 44100 / 16, under three steps.
    rig.blocks(40);
    EXPECT_EQ(rig.voiceOf(100), 0) << "the note voice 0 took over keeps sounding";
    EXPECT_EQ(rig.segmentOf(100), kSustain);
    EXPECT_EQ(rig.core->voice(31).noteNumber, -1);
    EXPECT_EQ(rig.core->activeVoiceCount(), 31u);
}

TEST(VLCoreSynth, AReleasedVoiceIsFreedOnceItsEnvelopeEnds) {
    SynthRig rig;
    rig.core->setAmpReleaseDurationSeconds(0.01f);
    rig.play(60);
    rig.blocks(4);
    rig.core->stopNote(60, false);
    int blocks = 0;
    while (rig.voiceOf(60) >= 0 && blocks < 1000) {
        rig.render();
        ++blocks;
    }
    EXPECT_LT(blocks, 40) << "a release of about 27 control steps";
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u);
}

// Seed 5 gives both rigs the same signal, so they differ just in what their buffers held before.
// Exact equality works because one note sounds: adding x to 0 leaves x, and x + 0.5 is rounded
// once on either side.
TEST(VLCoreSynth, RenderAddsIntoTheBuffersItIsGiven) {
    SynthRig clean(kRate, 5);
    SynthRig filled(kRate, 5);
    clean.play(57);
    filled.play(57);
    for (int block = 0; block < 20; ++block) {
        clean.render(16, 0.0f);
        filled.render(16, 0.5f);
        for (int f = 0; f < 16; ++f) {
            ASSERT_EQ(filled.left[static_cast<std::size_t>(f)], clean.left[static_cast<std::size_t>(f)] + 0.5f);
            ASSERT_EQ(filled.right[static_cast<std::size_t>(f)], clean.right[static_cast<std::size_t>(f)] + 0.5f);
        }
    }
    float peak = 0.0f;
    for (float x : clean.left) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.01f) << "the note sounds";
}

// Note 45 is 110 Hz, so the first check expects 25 × 110 = 2750 Hz. With strength 0 the envelope
// term drops out, and a cutoff of 1 leaves 110 × (1 + 1) = 220 Hz.
TEST(VLCoreSynth, TheCutoffFollowsTheNoteAndTheFilterEnvelope) {
    SynthRig rig;
    rig.play(45);
    rig.blocks(1);
    // Filter envelope at its sustain of 1: cutoff = f × (1 + 4 + 20 × 1).
    EXPECT_FLOAT_EQ(static_cast<float>(rig.core->voice(0).leftFilter.stages[0].lastCutoffHz), 25.0f * hz(45));
    rig.core->filterStrength = 0.0f;
    rig.core->filterCutoff = 1.0f;
    rig.core->filterResonance = 0.5f;
    rig.blocks(1);
    const VeloraCore::SynthVoice& v = rig.core->voice(0);
    EXPECT_FLOAT_EQ(static_cast<float>(v.rightFilter.stages[1].lastCutoffHz), 2.0f * hz(45));
    EXPECT_EQ(v.rightFilter.stages[1].lastResonance, 0.5);
}

// Built without SynthRig, because the setters must run before the first init: times are held in
// seconds and become control steps once the rate is known.
TEST(VLCoreSynth, EnvelopeTimesKeepTheirSecondsAcrossInitAndASecondInitFreesEveryVoice) {
    VeloraCore::RandomPhase::reseed(3);
    VLCoreSynth core;
    core.setAmpAttackDurationSeconds(0.5f);
    core.setFilterReleaseDurationSeconds(-2.0f);
    core.setAmpSustainFraction(1.5f);
    core.init(48000.0);
    // 0.5 s at the control rate of 3000 Hz.
    EXPECT_NEAR(core.voice(0).ampEnvelope.segments[2].lengthSamples, 1500, 1);
    EXPECT_FLOAT_EQ(core.getAmpAttackDurationSeconds(), 0.5f);
    EXPECT_EQ(core.getFilterReleaseDurationSeconds(), 0.0f) << "a negative time counts as 0";
    EXPECT_EQ(core.getAmpSustainFraction(), 1.0f) << "a level is kept in 0 … 1";
    // The pedal goes down before the second init and is not lifted, so the closing check shows
    // that init frees the voices but leaves the pedal alone.
    core.sustainPedal(true);
    core.playNote(60, 100, hz(60));
    core.playNote(64, 100, hz(64));
    ASSERT_EQ(core.activeVoiceCount(), 2u);
    core.init(48000.0);
    EXPECT_EQ(core.activeVoiceCount(), 0u);
    for (unsigned i = 0; i < VLCoreSynth::kVoiceCount; ++i) EXPECT_TRUE(core.voice(i).ampEnvelope.isIdle()) << i;
    EXPECT_NEAR(core.voice(3).ampEnvelope.segments[2].lengthSamples, 1500, 1);
    core.playNote(67, 100, hz(67));
    core.stopNote(67, false);
    EXPECT_NE(core.voice(0).ampEnvelope.currentSegment(), kRelease) << "the pedal is still down";
}

// The queue takes 1024 calls. What no longer fits is treated by kind: a note-off or a setting is
// kept aside for the next block, whereas a new note is dropped and counted.
TEST(VLCoreSynth, CallsWhileARenderRunsWaitForTheNextBlockAndAFullQueueLosesNoNoteOff) {
    SynthRig rig;
    rig.core->setAmpReleaseDurationSeconds(1.0f);
    rig.core->setRenderThreadActive(true);
    rig.play(60);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u) << "queued";
    rig.render();
    EXPECT_EQ(rig.voiceOf(60), 0);
    // Fill the queue, then send a note-off, a pedal and a setting that do not fit, and one note too many.
    for (std::size_t i = 0; i < 1024; ++i) rig.play(61);
    // The 1024 strikes repeat one note, which restarts its own voice each time. So note 60 keeps
    // voice 0, and voice 5 stays unused, which shows that the setting reaches idle voices too.
    rig.core->stopNote(60, false);
    rig.core->setAmpAttackDurationSeconds(0.25f);
    rig.play(62);
    EXPECT_EQ(rig.core->droppedCommandCount(), 1u);
    rig.render();
    EXPECT_EQ(rig.segmentOf(60), kRelease) << "the note-off waited aside";
    EXPECT_EQ(rig.voiceOf(62), -1) << "the note that did not fit is dropped";
    EXPECT_NEAR(rig.core->voice(5).ampEnvelope.segments[2].lengthSamples, 0.25 * kRate / 16, 1);
    // With no render running, queued calls are taken over at once.
    rig.play(64);
    rig.core->setRenderThreadActive(false);
    EXPECT_GE(rig.voiceOf(64), 0);
    rig.play(65);
    EXPECT_GE(rig.voiceOf(65), 0);
}

// The player mixes notes, both kinds of stop, pedal moves and a setting. Each stop aims at the
// note struck 30 calls earlier: at i = 30 it stops note 36, struck at i = 0.
TEST(VLCoreSynth, RenderingAllocatesNothingWhileAnotherThreadPlaysNotes) {
    SynthRig rig;
    rig.core->setAmpReleaseDurationSeconds(0.05f);
    rig.core->setRenderThreadActive(true);
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < 3000; ++i) {
            const auto note = static_cast<unsigned>(36 + i % 60);
            rig.core->playNote(note, 90, hz(static_cast<int>(note)));
            if (i % 3 == 0) rig.core->stopNote(static_cast<unsigned>(36 + (i + 30) % 60), i % 2 == 0);
            if (i % 50 == 0) rig.core->sustainPedal(i % 100 == 0);
            if (i % 70 == 0) rig.core->setFilterDecayDurationSeconds(static_cast<float>(i % 7) * 0.01f);
        }
        done.store(true);
    });
    // The vectors below allocate after the watch has started and the count must still be 0, so it
    // covers just what happens inside a RenderThreadScope.
    testkit::RenderAllocationWatch watch;
    std::vector<float> left(16), right(16);
    float* out[2] = {left.data(), right.data()};
    bool finite = true;
    // Bounded only so that a hung player fails instead of hanging.
    for (long block = 0; block < 50'000'000 && !done.load(); ++block) {
        platform::RenderThreadScope scope;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        rig.core->render(2, 16, out);
        finite = finite && std::isfinite(left[0]) && std::isfinite(right[15]);
    }
    player.join();
    {
        // These blocks take over what the player queued after the loop's last render, so the voice
        // count is read once the queue has been worked through.
        platform::RenderThreadScope scope;
        for (int block = 0; block < 8; ++block) rig.core->render(2, 16, out);
    }
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(finite);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_GT(rig.core->activeVoiceCount(), 0u);
}
