/*
 * These checks drive the instrument's two-layer sound source without rendering audio. Notes enter
 * through the instrument or straight into a layer, and the results are read from the held-note
 * list, from the voices active in each oscillator bank and from the samplers' pitch bend. The
 * held-note list and the sounding voices are treated as separate state: a note can be held with no
 * bank voice, and voices can be stopped while the note stays held. The layer mode and waveform
 * settings decide which bank a note reaches.
 */
#include "InstrumentFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SoundSource = InstrumentFixture;

double amplitudeOf(const std::shared_ptr<MorphOscillator>& bank, int voice) {
    return bank->voiceValue(voice, VLMorphingOscillatorParameters::amplitude);
}
double frequencyOf(const std::shared_ptr<MorphOscillator>& bank, int voice) {
    return bank->voiceValue(voice, VLMorphingOscillatorParameters::frequency);
}

TEST(SoundSourceMaps, VelocitiesIntoALayersRangeAndOffsetsIntoTheCycle) {
    struct Velocity {
        int in;
        double low, high;
        int out;
    };
    // The expected values agree with a straight line, low + in * (high - low) / 127. Velocity 64
    // into 0...100 gives 50.39 and is expected as 50, while 1 into 64...127 gives 64.5 less a hair
    // and is expected as 64.
    for (const Velocity c : {Velocity{127, 64, 127, 127}, Velocity{1, 64, 127, 64}, Velocity{0, 64, 127, 64},
                             Velocity{100, 0, 127, 100}, Velocity{64, 0, 100, 50}})
        EXPECT_EQ(CoreGeneratorBank::samplerVelocity(static_cast<std::uint8_t>(c.in), c.low, c.high), c.out)
            << c.in << " into " << c.low << "..." << c.high;

    // The buffer length is a setting shared beyond this test, so it is put back at the end.
    const auto saved = VLSettings::bufferLength();
    VLSettings::setBufferLength(VLSettings::BufferLength::samples256);
    // The offset is the remainder by the buffer length: 1000 - 3 * 256 = 232. The last value, 2 to
    // the power 40, is a multiple of 256 and too large for 32 bits, so the argument must not be
    // narrowed.
    EXPECT_EQ(CoreGeneratorBank::cycleOffset(1000), 232u);
    EXPECT_EQ(CoreGeneratorBank::cycleOffset(255), 255u);
    EXPECT_EQ(CoreGeneratorBank::cycleOffset(1ull << 40), 0u);
    VLSettings::setBufferLength(saved);
}

TEST_F(SoundSource, HoldsEachNoteOnceWithItsLatestVelocityWhateverTheKeyRanges) {
    auto& core = *instrument->core;
    core.sampler1Range = NoteRange{60, 72};
    core.sampler2Range = NoteRange{60, 72};
    instrument->playNote(64, 90, 0, 0);
    instrument->playNote(64, 30, 0, 0);
    // Note 40 lies below both key ranges, yet it must still be listed as held.
    instrument->playNote(40, 100, 0, 0);
    EXPECT_EQ(core.onNotes(), (std::vector<NotePair>{{64, 30}, {40, 100}}));
    core.stopNoteOnBothLayers(64, 0);
    EXPECT_EQ(core.onNotes(), (std::vector<NotePair>{{40, 100}}));
}

TEST_F(SoundSource, OscillatorLayersPlayRawVelocitiesWithinTheirKeyRange) {
    auto& core = *instrument->core;
    core.layer1OscMode = true;
    // A raised minimum would show if it were applied: velocity 1 would become 64 and the amplitude
    // about 0.504, not the raw 1/127 expected below.
    core.layer1VelocityMin = 64;
    core.sampler1Range = NoteRange{60, 72};
    core.playLayer1Note(50, 100, 0, 0, false);
    EXPECT_TRUE(core.realOsc1->activeVoices.empty()) << "below the range";
    // Note 60 is the range's lowest key, so the lower bound is inclusive.
    core.playLayer1Note(60, 1, 0, 0, false);
    ASSERT_EQ(core.realOsc1->activeVoices.size(), 1u);
    EXPECT_NEAR(amplitudeOf(core.realOsc1, 0), 1.0 / 127.0, 1e-6);
    EXPECT_TRUE(core.pwmOsc1->activeVoices.empty());

    core.layer1PWMMode = true;
    core.playLayer1Note(62, 100, 0, 0, false);
    EXPECT_EQ(core.pwmOsc1->activeVoices.size(), 1u);
}

TEST_F(SoundSource, PanicEmptiesHeldNotesAndEveryBank) {
    auto& core = *instrument->core;
    core.layer1OscMode = true;
    core.layer2OscMode = true;
    core.layer2PWMMode = true;
    for (std::uint8_t note : {60, 64, 67}) instrument->playNote(note, 100, 0, 0);
    ASSERT_EQ(core.realOsc1->activeVoices.size(), 3u);
    ASSERT_EQ(core.pwmOsc2->activeVoices.size(), 3u);
    core.stopAllNotes();
    EXPECT_TRUE(core.onNotes().empty());
    for (const auto* list : {&core.realOsc1->activeVoices, &core.realOsc2->activeVoices,
                             &core.pwmOsc1->activeVoices, &core.pwmOsc2->activeVoices})
        EXPECT_TRUE(list->empty());
    // Empty voice lists alone would not show silence, so the oscillators themselves must have
    // stopped too.
    for (const auto& oscillator : core.realOsc1->oscillators) EXPECT_FALSE(oscillator->isStarted());
}

TEST_F(SoundSource, StopsALayersNotesByLayerNumberAndKeepsHeldNotes) {
    auto& core = *instrument->core;
    core.layer1OscMode = true;
    core.layer2OscMode = true;
    instrument->playNote(60, 100, 0, 0);
    // No layer has the number 3, so nothing may stop. In the next call 0 means the first layer,
    // whereas `restartLayerOscillators` in a later test takes 1 for it.
    core.stopAllLayerNotes(3);
    EXPECT_EQ(core.realOsc1->activeVoices.size(), 1u);
    EXPECT_EQ(core.realOsc2->activeVoices.size(), 1u);
    core.stopAllLayerNotes(0);
    EXPECT_TRUE(core.realOsc1->activeVoices.empty());
    EXPECT_EQ(core.realOsc2->activeVoices.size(), 1u);
    // The note is still held, which is what lets a later replay bring it back.
    EXPECT_EQ(core.onNotes().size(), 1u);
}

TEST_F(SoundSource, ReplaysHeldNotesOnlyOnceAPresetIsLoadedAndTheSequencerRests) {
    auto& core = *instrument->core;
    instrument->playNote(60, 100, 0, 0); // sampler mode: no bank voice
    core.replayHeldNotes(1);
    EXPECT_TRUE(core.realOsc1->activeVoices.empty()) << "no preset loaded yet";
    core.isPresetLoaded = true;
    core.isSeqRunning = true;
    core.replayHeldNotes(1);
    EXPECT_TRUE(core.realOsc1->activeVoices.empty()) << "the sequencer runs";
    core.isSeqRunning = false;
    // The waveform picks the bank for the replayed note, here the second layer's PWM bank.
    core.osc2Wave = OSCWaveforms::pwm;
    core.replayHeldNotes(2);
    EXPECT_EQ(core.pwmOsc2->activeVoices.size(), 1u);
    core.restartLayerOscillators(1);
    EXPECT_EQ(core.realOsc1->activeVoices.size(), 1u) << "the held note moves to the morphing bank";
}

TEST_F(SoundSource, ATuningChangeMovesHeldOscillatorNotesWithoutANewAttack) {
    auto& core = *instrument->core;
    core.isPresetLoaded = true;
    core.layer1OscMode = true;
    instrument->playNote(69, 100, 0, 0);
    // Taken before the change; an equal number afterwards shows that the voice was retuned and not
    // started again.
    const auto generation = core.realOsc1->generationOf(0);
    core.globalBendTuning = 12;
    // Setting the field comes first, then this call carries it to the sounding voices. Note 69 is
    // 440 Hz, and 12 semitones up double it to 880 Hz.
    core.applyPitchOffsets();
    EXPECT_NEAR(frequencyOf(core.realOsc1, 0), 880.0, 1e-2);
    EXPECT_EQ(core.realOsc1->generationOf(0), generation);
    EXPECT_NEAR(core.sampler1->pitchBend(), 12, 1e-9);
    EXPECT_NEAR(core.sampler2->pitchBend(), 12, 1e-9);
}

} // namespace
