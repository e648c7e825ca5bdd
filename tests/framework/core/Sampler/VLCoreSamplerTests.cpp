/*
 * Drives VLCoreSampler through its public calls and checks the voices and output frames that
 * result. The usual path is that CoreRig initialises a core, loads a descriptor made by describe()
 * and builds the key map; a test then changes settings, plays or stops notes, renders into the
 * rig's two buffers and reads back a voice or a frame. The order matters, since a note needs a
 * valid key map to sound. Note calls act at once until setRenderThreadActive(true); from then on
 * they wait in a queue for the next render, which the threading tests cover.
 */
#include "framework/core/Sampler/VLCoreSampler.hpp"

#include "framework/core/Sampler/MappedSampleBuffer.hpp"
#include "framework/core/Sampler/SamplerVoice.hpp"
#include "framework/core/VLNodeFullRendering.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using VeloraCore::MappedSampleBuffer;

namespace {

// The rig's core and the described samples share this rate, so the root note steps one frame per
// output frame and any other step comes from pitch alone.
constexpr double kRate = 44100.0;

// Builds a descriptor that only points at the caller's samples, so the vector must live at least
// until the load call returns. The sample count is in frames per channel, not values: six values
// over two channels give 3. The frequency is equal temperament from note 69 at 440 Hz, so root 60
// gets about 261.63 Hz.
VLSampleDataDescriptor describe(const std::vector<float>& data, int channels, bool interleaved, int root = 60,
                                int lo = 0, int hi = 127) {
    VLSampleDataDescriptor d;
    d.sampleDescriptor.noteNumber = root;
    d.sampleDescriptor.noteFrequency = 440.0f * std::pow(2.0f, (root - 69) / 12.0f);
    d.sampleDescriptor.minimumNoteNumber = lo;
    d.sampleDescriptor.maximumNoteNumber = hi;
    d.sampleRate = static_cast<float>(kRate);
    d.channelCount = channels;
    d.isInterleaved = interleaved;
    d.sampleCount = static_cast<int>(data.size()) / channels;
    d.data = data.data();
    return d;
}

// A core with one long looped mono sample over the whole keyboard.
struct CoreRig {
    std::unique_ptr<VLCoreSampler> core = std::make_unique<VLCoreSampler>();
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

    // Passing false leaves the core initialised but without samples or a key map, for tests that
    // load their own data or check the empty case.
    explicit CoreRig(bool load = true) {
        core->init(kRate);
        if (load) {
            // A constant level makes the expected output independent of pitch and read position.
            // The vector ends with this block, before a test renders, so the tests count on the
            // core no longer needing the caller's memory.
            std::vector<float> data(20000, 0.5f);
            VLSampleDataDescriptor d = describe(data, 1, false);
            // The loop keeps a voice sounding for as long as a test renders; without it, 20000
            // frames at the root pitch would run out after about 0.45 s.
            d.sampleDescriptor.isLooping = true;
            d.sampleDescriptor.loopStartPoint = 1000;
            d.sampleDescriptor.loopEndPoint = 19000;
            EXPECT_TRUE(core->loadSampleData(d));
            core->buildKeyMap();
        }
    }

    // Clears both buffers in full before rendering, so frames past the requested count read as
    // zero and nothing is left from the previous call. The count must not exceed 512, the size of
    // the buffers.
    void render(unsigned frames = 512) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        float* out[2] = {left.data(), right.data()};
        core->render(2, frames, out);
    }

    const VeloraCore::SamplerVoice& voice(unsigned i) const { return core->voice(i); }
};

} // namespace

TEST(VLCoreSampler, LoadsPlanarAndInterleavedStereoAlike) {
    const std::vector<float> planar = {1, 2, 3, -1, -2, -3};
    const std::vector<float> interleaved = {1, -1, 2, -2, 3, -3};
    for (bool isInterleaved : {false, true}) {
        SCOPED_TRACE(isInterleaved ? "interleaved" : "planar");
        CoreRig rig(false);
        ASSERT_TRUE(rig.core->loadSampleData(describe(isInterleaved ? interleaved : planar, 2, isInterleaved)));
        rig.core->buildSimpleKeyMap();
        MappedSampleBuffer* b = rig.core->lookupSample(60, 100);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->sampleCount, 3);
        // The mapped buffer holds all left frames and then all right ones whichever layout came
        // in, so both cases are compared with the planar list.
        for (unsigned i = 0; i < 6; ++i) {
            EXPECT_EQ(b->samples[i], planar[i]);
        }
        // No end point was given, so it becomes the index of the last frame: 3 frames end at 2.
        EXPECT_EQ(b->endPoint, 2);
    }
}

TEST(VLCoreSampler, LoopPointsAtOrBelowOneAreFractionsOfTheEndPoint) {
    struct Case {
        const char* name;
        float loopStart, loopEnd, start, end;
        float expectedStart, expectedEnd;
    };
    // The last of 1001 frames is index 1000, so 0.25 becomes 250 and 0.75 becomes 750. Fractions
    // follow the end point in force: with the end at 500, 0.5 gives 250 and 1.0 gives 500. Larger
    // values are frames and are pulled into the play range, so 10 to 990 becomes 50 to 800.
    const Case cases[] = {
        {"fractions of a 1001-frame sample", 0.25f, 0.75f, 0, 0, 250, 750},
        {"frames", 100, 900, 0, 0, 100, 900},
        {"loop end 0 is the last frame", 10, 0, 0, 0, 10, 1000},
        {"clamped into the play range", 10, 990, 50, 800, 50, 800},
        {"fractions of a shortened end point", 0.5f, 1.0f, 0, 500, 250, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRig rig(false);
        std::vector<float> data(1001, 0.1f);
        VLSampleDataDescriptor d = describe(data, 1, false);
        d.sampleDescriptor.isLooping = true;
        d.sampleDescriptor.loopStartPoint = c.loopStart;
        d.sampleDescriptor.loopEndPoint = c.loopEnd;
        d.sampleDescriptor.startPoint = c.start;
        d.sampleDescriptor.endPoint = c.end;
        ASSERT_TRUE(rig.core->loadSampleData(d));
        rig.core->buildKeyMap();
        MappedSampleBuffer* b = rig.core->lookupSample(60, 1);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->loopStartPoint, c.expectedStart);
        EXPECT_FLOAT_EQ(b->loopEndPoint, c.expectedEnd);
    }
}

TEST(VLCoreSampler, RefusesDescriptorsWithoutUsableAudio) {
    CoreRig rig;
    const std::vector<float> data(100, 0.1f);
    struct Case {
        const char* name;
        void (*spoil)(VLSampleDataDescriptor&);
    };
    const Case cases[] = {
        {"no data", [](VLSampleDataDescriptor& d) { d.data = nullptr; }},
        {"no frames", [](VLSampleDataDescriptor& d) { d.sampleCount = 0; }},
        {"negative frames", [](VLSampleDataDescriptor& d) { d.sampleCount = -4; }},
        {"no channels", [](VLSampleDataDescriptor& d) { d.channelCount = 0; }},
        {"zero rate", [](VLSampleDataDescriptor& d) { d.sampleRate = 0; }},
        {"rate not a number", [](VLSampleDataDescriptor& d) { d.sampleRate = std::nanf(""); }},
    };
    // Each case starts from a valid descriptor for key 72 alone and breaks one field, so a refusal
    // can only come from that field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VLSampleDataDescriptor d = describe(data, 1, false, 72, 72, 72);
        c.spoil(d);
        EXPECT_FALSE(rig.core->loadSampleData(d));
    }
    rig.core->buildKeyMap();
    // Only the rig's own sample is mapped.
    EXPECT_EQ(rig.core->lookupSample(72, 100)->noteNumber, 60);
}

TEST(VLCoreSampler, NotesNeedAValidKeyMapAndInRangeNumbers) {
    CoreRig empty(false);
    empty.core->playNote(60, 100, 0);
    EXPECT_EQ(empty.core->activeVoiceCount(), 0u);

    CoreRig rig;
    EXPECT_TRUE(rig.core->isKeyMapValid());
    rig.core->playNote(128, 100, 0);
    rig.core->playNote(1000, 100, 0);
    // As a 32-bit signed number this would be negative, so it covers a range check that looks only
    // at the upper end.
    rig.core->stopNote(4000000000u, false);
    rig.core->setNoteFrequency(-1, 100);
    rig.core->setNoteFrequency(128, 100);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u);
    // Unloading also invalidates the key map, so note 60, which had a sample a moment ago, now
    // starts nothing.
    rig.core->unloadAllSamples();
    EXPECT_FALSE(rig.core->isKeyMapValid());
    rig.core->playNote(60, 100, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u);
}

TEST(VLCoreSampler, PlaysTheNotePitchAndVelocity) {
    CoreRig rig;
    // Note 72 is 12 semitones above the root of 60, which doubles the step through the sample. The
    // second note's last argument is an adjustment in semitones, so 0.5 raises its frequency by a
    // factor of 2^(0.5/12). Volume is velocity over 127.
    rig.core->playNote(72, 127, 0);
    rig.core->playNote(60, 64, 0.5);
    const auto& octave = rig.voice(0);
    EXPECT_EQ(octave.noteNumber, 72);
    EXPECT_NEAR(octave.noteFrequency, 523.2511f, 0.001f);
    EXPECT_NEAR(octave.increment, 2.0, 1e-5);
    EXPECT_FLOAT_EQ(octave.noteVolume, 1.0f);
    const auto& adjusted = rig.voice(1);
    EXPECT_NEAR(adjusted.noteFrequency, 261.6256f * std::pow(2.0f, 0.5f / 12.0f), 0.001f);
    EXPECT_FLOAT_EQ(adjusted.noteVolume, 64.0f / 127.0f);
    rig.render();
    // Both voices read the constant 0.5, so the mix is 0.5 times the sum of their volumes, about
    // 0.752. The mono sample must reach both sides equally.
    EXPECT_NEAR(rig.left[200], 0.5f * (1.0f + 64.0f / 127.0f), 1e-5f);
    EXPECT_EQ(rig.left[200], rig.right[200]);
}

TEST(VLCoreSampler, KeyATuningMovesThePitchOfPlayedNotes) {
    CoreRig rig;
    rig.core->set(VLCoreSampler::Setting::keyATuning, 432);
    rig.core->playNote(69, 100, 0);
    EXPECT_FLOAT_EQ(rig.voice(0).noteFrequency, 432.0f);
}

TEST(VLCoreSampler, ReplayingASoundingNoteRetriggersTheSameVoice) {
    CoreRig rig;
    rig.core->playNote(60, 100, 0);
    rig.render();
    // The repeat takes no second voice. The sounding one starts a fade and keeps its old volume of
    // 100/127 beside the new 50/127.
    rig.core->playNote(60, 50, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_TRUE(rig.voice(0).ampEnvelope.isFading());
    EXPECT_FLOAT_EQ(rig.voice(0).noteVolume, 50.0f / 127.0f);
    EXPECT_FLOAT_EQ(rig.voice(0).previousNoteVolume, 100.0f / 127.0f);
}

TEST(VLCoreSampler, ASixtyFifthNoteIsDroppedAndTheVoiceCountIsClamped) {
    CoreRig rig;
    // Notes 0 to 64 ask for 65 voices. The last finds none free and is dropped instead of taking
    // over a sounding one, and voice i holding note i shows that free voices are handed out from
    // the lowest index.
    for (unsigned n = 0; n < 65; ++n) {
        rig.core->playNote(n, 100, 0);
    }
    EXPECT_EQ(rig.core->activeVoiceCount(), 64u);
    for (unsigned i = 0; i < 64; ++i) {
        EXPECT_EQ(rig.voice(i).noteNumber, static_cast<int>(i));
    }

    struct Case {
        double requested;
        unsigned used;
    };
    // Requests are held between 1 and 64, so zero and negative counts still leave one voice to
    // play.
    const Case cases[] = {{0, 1}, {-3, 1}, {4, 4}, {1000, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        CoreRig limited;
        limited.core->set(VLCoreSampler::Setting::numberOfVoices, c.requested);
        EXPECT_EQ(limited.core->numberOfVoices, c.used);
        for (unsigned n = 0; n < 70; ++n) {
            limited.core->playNote(n, 100, 0);
        }
        EXPECT_EQ(limited.core->activeVoiceCount(), c.used);
    }

    CoreRig shrink;
    for (unsigned n = 0; n < 8; ++n) {
        shrink.core->playNote(n, 100, 0);
    }
    // Lowering the count stops the voices above it at once, with no render in between.
    shrink.core->set(VLCoreSampler::Setting::numberOfVoices, 2);
    EXPECT_EQ(shrink.core->activeVoiceCount(), 2u) << "voices beyond the new count stop";
}

TEST(VLCoreSampler, MonophonicReleaseReturnsToTheHeldKeyAtVelocity100) {
    CoreRig rig;
    rig.core->set(VLCoreSampler::Setting::isMonophonic, 1);
    rig.core->playNote(60, 30, 0.7);
    rig.core->playNote(62, 90, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_EQ(rig.voice(0).noteNumber, 62);
    EXPECT_TRUE(rig.voice(0).ampEnvelope.isFading()) << "non-legato retriggers";
    rig.render();
    // Key 60 is still held, so releasing 62 returns the single voice to it instead of ending the
    // sound. The velocity becomes a fixed 100, not the 30 it was first played with.
    rig.core->stopNote(62, false);
    EXPECT_EQ(rig.voice(0).noteNumber, 60);
    EXPECT_FLOAT_EQ(rig.voice(0).noteVolume, 100.0f / 127.0f);
    // The note table's pitch, without the per-note adjustment it was first played with.
    EXPECT_FLOAT_EQ(rig.voice(0).noteFrequency, 440.0f * std::pow(2.0f, -9.0f / 12.0f));
    // No key is held any more, so this is a real release. The rig leaves the release time at its
    // default, and the envelope is back in segment 0 without a render.
    rig.core->stopNote(60, false);
    EXPECT_EQ(rig.voice(0).ampEnvelope.currentSegment(), 0) << "released with a zero release";
}

TEST(VLCoreSampler, MonophonicLegatoChangesPitchWithoutRestartingTheEnvelope) {
    CoreRig rig;
    rig.core->set(VLCoreSampler::Setting::isMonophonic, 1);
    rig.core->set(VLCoreSampler::Setting::isLegato, 1);
    rig.core->set(VLCoreSampler::Setting::glideRate, 0.5);
    // One render covers 512 of the attack's 44100 frames, so the envelope is still rising when the
    // second note arrives and a restart would show as a change of segment.
    rig.core->setADSRAttackDurationSeconds(1.0f);
    rig.core->playNote(60, 100, 0);
    rig.render();
    const double position = rig.voice(0).position;
    const int segment = rig.voice(0).ampEnvelope.currentSegment();
    // Nothing is rendered between the snapshot and the checks, so position and segment must match
    // exactly. The glide offset is measured from the new note: 60 lies 2 semitones below 62, hence
    // -2.
    rig.core->playNote(62, 100, 0);
    EXPECT_EQ(rig.voice(0).noteNumber, 62);
    EXPECT_EQ(rig.voice(0).ampEnvelope.currentSegment(), segment);
    EXPECT_EQ(rig.voice(0).position, position);
    EXPECT_NEAR(rig.voice(0).glideSemitones, -2.0f, 1e-4f) << "slides up from the old note";

    rig.core->set(VLCoreSampler::Setting::isGlideOn, 0);
    rig.core->playNote(64, 100, 0);
    EXPECT_EQ(rig.voice(0).glideSemitones, 0.0f) << "no slide with the glide switch off";
}

TEST(VLCoreSampler, MonophonicLegatoKeepsAVoiceWhoseSampleRanOut) {
    CoreRig rig(false);
    // At the root pitch this unlooped sample ends after about 100 frames, well inside the 512 of
    // one render.
    std::vector<float> data(100, 0.5f);
    rig.core->loadSampleData(describe(data, 1, false));
    rig.core->buildKeyMap();
    rig.core->set(VLCoreSampler::Setting::isMonophonic, 1);
    rig.core->set(VLCoreSampler::Setting::isLegato, 1);
    rig.core->playNote(60, 100, 0);
    rig.render();
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    // The voice has nothing left to read but still belongs to the held key, so the legato note can
    // take it over.
    rig.core->playNote(62, 100, 0);
    EXPECT_EQ(rig.voice(0).noteNumber, 62);

    // The same sample in polyphonic mode shows the contrast: the voice is freed as soon as its
    // data ends.
    CoreRig poly(false);
    poly.core->loadSampleData(describe(data, 1, false));
    poly.core->buildKeyMap();
    poly.core->playNote(60, 100, 0);
    poly.render();
    EXPECT_EQ(poly.core->activeVoiceCount(), 0u);
}

TEST(VLCoreSampler, TheSustainPedalHoldsReleasedNotesUntilItIsLifted) {
    CoreRig rig;
    rig.core->sustainPedal(true);
    rig.core->playNote(60, 100, 0);
    // With the pedal down the release is only remembered, so the envelope is still sustaining
    // after a full render.
    rig.core->stopNote(60, false);
    rig.render();
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_TRUE(rig.voice(0).ampEnvelope.isSustaining());
    rig.core->playNote(64, 100, 0); // held through the pedal-up
    // Lifting the pedal ends note 60, whose key is already up, and must leave 64 alone because its
    // key is still down.
    rig.core->sustainPedal(false);
    rig.render();
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_EQ(rig.voice(1).noteNumber, 64);
}

TEST(VLCoreSampler, NoteOnTwiceUnderThePedalRetriggersTheVoice) {
    CoreRig rig;
    rig.core->sustainPedal(true);
    rig.core->playNote(60, 100, 0);
    rig.render();
    rig.core->playNote(60, 100, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_TRUE(rig.voice(0).ampEnvelope.isFading());
}

TEST(VLCoreSampler, SilenceStopsAtOnceAndReleaseFollowsTheEnvelope) {
    CoreRig rig;
    // Half a second is 22050 frames, so one render of 512 shows only the start of the release:
    // quieter at its end than at its beginning, but not yet silent.
    rig.core->setADSRReleaseDurationSeconds(0.5f);
    rig.core->playNote(60, 100, 0);
    rig.core->playNote(64, 100, 0);
    rig.render();
    rig.core->stopNote(60, true);
    // Silencing clears the voice's note to -1 inside the call itself, whereas the release below
    // takes effect over the frames rendered after it.
    EXPECT_EQ(rig.voice(0).noteNumber, -1);
    rig.core->stopNote(64, false);
    rig.render();
    EXPECT_EQ(rig.voice(1).ampEnvelope.currentSegment(), 7);
    EXPECT_GT(rig.left[511], 0.0f);
    EXPECT_LT(rig.left[511], rig.left[0]);
}

TEST(VLCoreSampler, StopAllVoicesMutesUntilRestart) {
    CoreRig rig;
    rig.core->playNote(60, 100, 0);
    rig.render();
    rig.core->stopAllVoices();
    rig.render(16);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u);
    EXPECT_EQ(rig.left[0], 0.0f);
    // Stopping all voices also blocks new notes, and this one is discarded, not kept for later:
    // after the restart only the note played again sounds.
    rig.core->playNote(62, 100, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u) << "ignored while muted";
    rig.core->restartVoices();
    rig.core->playNote(62, 100, 0);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
}

TEST(VLCoreSampler, ARenderOf40FramesStepsTheControlRateThreeTimes) {
    CoreRig rig;
    rig.core->playNote(60, 100, 0);
    const float increment = rig.voice(0).voiceLFO.phaseIncrement;
    // Frames are worked through in chunks of 16 with one control step each, so 40 frames make
    // chunks of 16, 16 and 8, and the short one still counts as a full step. Frame 39 is the last
    // one written.
    rig.render(40);
    EXPECT_FLOAT_EQ(rig.voice(0).voiceLFO.phase, 3 * increment);
    EXPECT_NE(rig.left[39], 0.0f);
    EXPECT_EQ(rig.left[40], 0.0f);
}

TEST(VLCoreSampler, EnvelopeSettersConvertSecondsToControlSteps) {
    CoreRig rig;
    rig.core->setADSRAttackDurationSeconds(0.5f);
    rig.core->setFilterSustainFraction(0.25f);
    // Out-of-range values are clamped: a negative time becomes 0 and a sustain fraction of 3
    // becomes 1.
    rig.core->setPitchReleaseDurationSeconds(-2.0f);
    rig.core->setADSRSustainFraction(3.0f);
    EXPECT_FLOAT_EQ(rig.core->getADSRAttackDurationSeconds(), 0.5f);
    EXPECT_FLOAT_EQ(rig.core->getFilterSustainFraction(), 0.25f);
    EXPECT_EQ(rig.core->getPitchReleaseDurationSeconds(), 0.0f) << "no negative durations";
    EXPECT_EQ(rig.core->getADSRSustainFraction(), 1.0f);
    // 0.5 s at 44100 / 16 steps per second.
    EXPECT_EQ(rig.voice(5).ampEnvelope.segments[2].lengthSamples, 1378);
    // Voice 5 has never played, so the settings must reach idle voices as well as sounding ones.
    // The sustain fraction is stored as the level at which segment 3 ends.
    EXPECT_EQ(rig.voice(5).filterEnvelope.segments[3].finalValue, 0.25);
}

TEST(VLCoreSampler, FilterAndVibratoSettingsReachTheVoices) {
    CoreRig rig;
    rig.core->set(VLCoreSampler::Setting::isFilterEnabled, 1);
    rig.core->set(VLCoreSampler::Setting::cutoffMultiple, 2);
    // With no envelope strength the cutoff stays steady. Note 69 is 440 Hz, and a multiple of 2 is
    // expected to give three times that, 1320 Hz.
    rig.core->set(VLCoreSampler::Setting::cutoffEnvelopeStrength, 0);
    rig.core->set(VLCoreSampler::Setting::linearResonance, 0.5);
    rig.core->playNote(69, 100, 0);
    rig.render(16);
    EXPECT_TRUE(rig.voice(0).isFilterEnabled);
    EXPECT_NEAR(rig.voice(0).filterL.cutoffHz, 440.0 * 3.0, 0.01);
    EXPECT_DOUBLE_EQ(rig.voice(0).filterL.resonance, 0.5);

    rig.core->set(VLCoreSampler::Setting::isFilterEnabled, 0);
    rig.core->set(VLCoreSampler::Setting::vibratoDepth, 1);
    rig.core->set(VLCoreSampler::Setting::vibratoFrequency, 10);
    // Both start outside the expected range, so the first reading replaces them.
    double lowest = 10, highest = 0;
    // The multiplier is read after every 16-frame chunk. 400 chunks are 6400 frames, about 0.145 s
    // or 1.45 cycles at 10 Hz, enough to pass both the peak and the trough.
    for (int i = 0; i < 400; ++i) {
        rig.render(16);
        lowest = std::min(lowest, rig.voice(0).pitchMultiplier);
        highest = std::max(highest, rig.voice(0).pitchMultiplier);
    }
    EXPECT_FALSE(rig.voice(0).isFilterEnabled);
    EXPECT_NEAR(highest, std::exp2(1.0 / 12.0), 1e-3) << "a semitone of global vibrato";
    EXPECT_NEAR(lowest, std::exp2(-1.0 / 12.0), 1e-3);
}

TEST(VLCoreSampler, RenderingAllocatesNothing) {
    CoreRig rig;
    rig.core->setADSRReleaseDurationSeconds(0.01f);
    rig.core->set(VLCoreSampler::Setting::isFilterEnabled, 1);
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        // Notes 30 to 93 fill all 64 voices. Half are then released under the pedal, so lifting it
        // ends 32 at once, and a full stop and restart follow, all within the scope.
        for (unsigned n = 30; n < 94; ++n) {
            rig.core->playNote(n, 100, 0);
        }
        rig.render();
        rig.core->sustainPedal(true);
        for (unsigned n = 30; n < 94; n += 2) {
            rig.core->stopNote(n, false);
        }
        rig.core->sustainPedal(false);
        rig.render();
        rig.core->stopAllVoices();
        rig.render();
        rig.core->restartVoices();
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST(VLCoreSampler, WhileRenderingCallsAreQueuedAndReachTheNextChunk) {
    CoreRig rig;
    // From here a note waits in the queue, while the setter's value can be read back at once even
    // though the voices get it only with the next chunk.
    rig.core->setRenderThreadActive(true);
    rig.core->playNote(60, 100, 0);
    rig.core->setADSRAttackDurationSeconds(0.25f);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u) << "waits for the render thread";
    EXPECT_FLOAT_EQ(rig.core->getADSRAttackDurationSeconds(), 0.25f);
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        rig.render(16);
    }
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_EQ(rig.voice(0).ampEnvelope.segments[2].lengthSamples, 689);

    // A new sample set is swapped in by the render thread, which frees nothing itself.
    std::vector<float> data(5000, -0.25f);
    rig.core->unloadAllSamples();
    // This load and the vector above use memory while the watch is alive, yet its counts must stay
    // 0, so only work inside a RenderThreadScope is counted.
    rig.core->loadSampleData(describe(data, 1, false));
    rig.core->buildKeyMap();
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u) << "the render thread still plays the old set";
    {
        platform::RenderThreadScope scope;
        // This render takes over the new sample set. The note played after it therefore reads
        // -0.25, where the old set held 0.5.
        rig.render(16);
        rig.core->playNote(60, 127, 0);
        rig.render(16);
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_EQ(rig.voice(0).sampleBuffer->samples[0], -0.25f);
    // The replaced set is given up here, outside the render scope, because the render thread
    // itself must not free memory.
    rig.core->collectRetiredSampleSets();

    // Switching off applies what is still queued.
    rig.core->stopNote(60, true);
    // The silencing stop is still queued, so the voice counts as active until rendering is
    // switched off.
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    rig.core->setRenderThreadActive(false);
    EXPECT_EQ(rig.core->activeVoiceCount(), 0u);
}

TEST(VLCoreSampler, NotesSentRightAfterALoadPlayFromTheNewSamples) {
    CoreRig rig;
    rig.core->setRenderThreadActive(true);
    rig.core->playNote(60, 100, 0);
    rig.render(16);
    std::vector<float> data(5000, 0.75f);
    // The whole reload and the new note go out with no render in between. The next render must
    // apply them in this order, or note 67 would be lost to the mute or start on the old samples.
    rig.core->stopAllVoices();
    rig.core->unloadAllSamples();
    rig.core->loadSampleData(describe(data, 1, false));
    rig.core->buildKeyMap();
    rig.core->restartVoices();
    rig.core->playNote(67, 100, 0);
    rig.render(16);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
    EXPECT_EQ(rig.voice(0).noteNumber, 67);
    EXPECT_EQ(rig.voice(0).sampleBuffer->samples[0], 0.75f);
    rig.core->setRenderThreadActive(false);
}

TEST(VLCoreSampler, AFullQueueDropsAndCountsCommands) {
    CoreRig rig;
    rig.core->setRenderThreadActive(true);
    // Nothing is rendered in this loop, so the queue fills at 1024 commands and the other 76 are
    // refused and counted.
    for (int i = 0; i < 1100; ++i) {
        rig.core->sustainPedal(i % 2 == 0);
    }
    EXPECT_EQ(rig.core->droppedCommandCount(), 1100u - 1024u);
    // Rendering empties the queue, after which a new note gets through again.
    rig.render(16);
    rig.core->playNote(60, 100, 0);
    rig.render(16);
    EXPECT_EQ(rig.core->activeVoiceCount(), 1u);
}

TEST(VLCoreSampler, LoadingAndNotesFromOtherThreadsNeverRaceTheRenderThread) {
    CoreRig rig;
    rig.core->setRenderThreadActive(true);
    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<int> cycles{0};
    // Stands in for the audio thread: it alone renders until told to stop, and records any
    // infinite or not-a-number output in an atomic flag that is checked after the join.
    std::thread renderer([&] {
        std::vector<float> l(256), r(256);
        float* out[2] = {l.data(), r.data()};
        while (running.load()) {
            platform::RenderThreadScope scope;
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            rig.core->render(2, 256, out);
            for (float v : l) {
                if (!std::isfinite(v)) {
                    finite = false;
                }
            }
            ++cycles;
        }
    });
    std::thread midi([&] {
        for (int i = 0; i < 3000; ++i) {
            rig.core->playNote(static_cast<unsigned>(40 + i % 40), 100, 0);
            // Stops the note started 20 rounds earlier, so notes 40 to 79 overlap instead of
            // ending as soon as they begin. For i = 25 it plays 65 and stops 45.
            rig.core->stopNote(static_cast<unsigned>(40 + (i + 20) % 40), false);
            if (i % 50 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    });
    for (int round = 0; round < 30; ++round) {
        // Length and level change every round, from 2000 to 2290 frames and from 0 to 0.4, and the
        // vector is gone at the end of the round, while the renderer may still be playing that
        // set.
        std::vector<float> data(static_cast<std::size_t>(2000 + round * 10), 0.1f * static_cast<float>(round % 5));
        rig.core->stopAllVoices();
        rig.core->unloadAllSamples();
        VLSampleDataDescriptor d = describe(data, 1, false);
        d.sampleDescriptor.isLooping = true;
        rig.core->loadSampleData(d);
        rig.core->buildKeyMap();
        rig.core->restartVoices();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: the note thread ends first, then the renderer. Only then may rendering be
    // switched off, since that applies queued commands on this thread and must not overlap a
    // render.
    midi.join();
    running = false;
    renderer.join();
    rig.core->setRenderThreadActive(false);
    EXPECT_TRUE(finite.load());
    EXPECT_GT(cycles.load(), 0);
    EXPECT_TRUE(rig.core->isKeyMapValid());
}

TEST(VLCoreSampler, OneLongRenderEqualsTheSameFramesInChunkSizedRenders) {
    CoreRig whole, chunked;
    for (CoreRig* rig : {&whole, &chunked}) {
        rig->core->set(VLCoreSampler::Setting::isFilterEnabled, 1);
        rig->core->set(VLCoreSampler::Setting::voiceVibratoDepth, 0.5);
        // The attack lasts about 132 frames, so it runs across the first few of the smaller
        // renders, where a mistake at a boundary would show.
        rig->core->setADSRAttackDurationSeconds(0.003f);
        rig->core->playNote(57, 90, 0.3);
        rig->core->playNote(64, 70, 0);
    }
    whole.render(512);
    const std::vector<float> expected = whole.left;
    std::vector<float> got;
    // The sizes add up to 512 and are all multiples of 16, so control steps fall on the same
    // frames in both rigs. A size such as 40 would add a short chunk and shift every later step.
    for (unsigned size : {16u, 32u, 64u, 16u, 128u, 256u}) {
        chunked.render(size);
        got.insert(got.end(), chunked.left.begin(), chunked.left.begin() + size);
    }
    ASSERT_EQ(got.size(), expected.size());
    // The comparison is exact, with no tolerance, because splitting the work must not change the
    // arithmetic.
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "frame " << i;
    }
}

TEST(VLCoreSampler, OutputStaysFiniteAndFreeOfDenormalsAcrossRatesAndExtremeSettings) {
    for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
        for (bool vintage : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (vintage ? " vintage" : " standard"));
            VLCoreSampler core;
            core.init(rate);
            std::vector<float> data(4000);
            for (std::size_t i = 0; i < data.size(); ++i) {
                // Sound fills only the first half. Once a voice reaches the silent loop, the
                // filter's decaying tail is all that is left, and very small values would appear
                // there.
                data[i] = i < 2000 ? static_cast<float>(std::sin(static_cast<double>(i) * 0.3)) : 0.0f;
            }
            VLSampleDataDescriptor d = describe(data, 1, false);
            d.sampleRate = static_cast<float>(rate);
            d.sampleDescriptor.isLooping = true;
            d.sampleDescriptor.loopStartPoint = 2500; // a silent loop: the filter tail decays
            core.loadSampleData(d);
            core.buildKeyMap();
            core.set(VLCoreSampler::Setting::isFilterEnabled, 1);
            core.set(VLCoreSampler::Setting::isVintageFilterADSR, vintage ? 1 : 0);
            core.set(VLCoreSampler::Setting::linearResonance, 0.1);
            // Together with note 127, at about 12.5 kHz, this asks for a cutoff far above half of
            // any rate tested here.
            core.set(VLCoreSampler::Setting::cutoffMultiple, 1000);
            core.set(VLCoreSampler::Setting::pitchOffset, 24);
            core.playNote(127, 127, 0);
            core.playNote(0, 127, 0);
            std::vector<float> l(4096), r(4096);
            float* out[2] = {l.data(), r.data()};
            // 40 blocks are 163840 frames. Even before the pitch offset, note 0 runs at 1/32 speed
            // and reaches the loop start at 2500 after 80000 frames, so there is plenty of tail to
            // inspect.
            for (int block = 0; block < 40; ++block) {
                std::fill(l.begin(), l.end(), 0.0f);
                std::fill(r.begin(), r.end(), 0.0f);
                core.render(2, 4096, out);
                for (float v : l) {
                    ASSERT_TRUE(std::isfinite(v));
                    ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
                }
            }
        }
    }
}

// Between note operations the render loop visits only the voices that held a note after the
// last chunk; under full node rendering it scans every voice. Through notes taking slots left
// free in the middle, a voice ending on its own between operations, voices stopped by a lower
// voice count and a last release, both give the same samples, and the voices counted sounding
// are the ones the script leaves.
TEST(VLCoreSampler, VisitingOnlyTheSoundingVoicesGivesTheSamplesOfAFullScan) {
    struct Take {
        std::vector<float> left, right;
        std::vector<unsigned> counts;
    };
    const auto take = [](bool fullScan) {
        // The switch is set outside the rig and outlives it, so it is set before the core is built
        // and turned off again at the end to keep it from affecting other tests.
        VLNodeFullRendering::setOn(fullScan);
        CoreRig rig;
        rig.core->setADSRReleaseDurationSeconds(0.01f);
        Take t;
        const auto render = [&](int cycles) {
            for (int c = 0; c < cycles; ++c) {
                rig.render();
                t.left.insert(t.left.end(), rig.left.begin(), rig.left.end());
                t.right.insert(t.right.end(), rig.right.begin(), rig.right.end());
            }
            // One count per batch of renders, taken after the last cycle, so a release that needs
            // several chunks has finished by then.
            t.counts.push_back(rig.core->activeVoiceCount());
        };
        for (unsigned note : {60u, 62u, 64u, 67u, 71u}) rig.core->playNote(note, 100, 0);
        render(2);
        // A release of 0.01 s is 441 frames, less than one 512-frame cycle, so both voices end by
        // themselves during this batch.
        rig.core->stopNote(62, false); // voice 1 rings out over the next cycles, no operation after it
        rig.core->stopNote(67, false); // voice 3 as well
        render(4);
        rig.core->playNote(74, 90, 0); // takes voice 1 again
        render(2);
        rig.core->set(VLCoreSampler::Setting::numberOfVoices, 3); // voice 4 stops
        render(2);
        rig.core->playNote(76, 80, 0); // every voice below the count is busy: dropped
        render(2);
        // Note 71 lost its voice when the count was lowered, so its stop finds nothing to release.
        for (unsigned note : {60u, 64u, 74u, 71u}) rig.core->stopNote(note, false);
        render(4);
        VLNodeFullRendering::setOn(false);
        return t;
    };
    const Take visited = take(false);
    const Take scanned = take(true);
    // Five notes start; two releases leave 3; note 74 makes 4; the limit of three removes voice 4;
    // note 76 is dropped, so 3 remain; the final releases leave 0.
    EXPECT_EQ(scanned.counts, (std::vector<unsigned>{5, 3, 4, 3, 3, 0}));
    EXPECT_EQ(visited.counts, scanned.counts);
    ASSERT_EQ(visited.left.size(), scanned.left.size());
    for (std::size_t i = 0; i < visited.left.size(); ++i) {
        ASSERT_EQ(visited.left[i], scanned.left[i]) << "frame " << i;
        ASSERT_EQ(visited.right[i], scanned.right[i]) << "frame " << i;
    }
    // Frame 512 opens the second render, with all five notes held. Without this check, two silent
    // takes would also pass as equal.
    EXPECT_GT(std::fabs(scanned.left[512]), 0.1f) << "the notes sound";
    EXPECT_EQ(scanned.left.back(), 0.0f) << "the last release has rung out";
}
