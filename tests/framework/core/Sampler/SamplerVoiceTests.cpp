/*
 * Checks one sampler voice from its buffer to the output. A chunk takes two calls in order:
 * prepToGetSamples moves the envelopes, glide, vibrato and filter settings on once, then
 * getSamples renders the frames, ramping the amplitude across them and adding to what the output
 * already holds. Either call returns true when the voice has nothing more to play. Most cases go
 * through VoiceRig, which supplies the parameter records and wraps the two calls.
 */
#include "framework/core/Sampler/SamplerVoice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace VeloraCore;

namespace {

constexpr double kRate = 44100.0;

// A voice with its own envelope records, as the core gives them.
struct VoiceRig {
    // The voice holds pointers to these records and to glideRate, so a rig has to stay where it
    // was built: the voice in a copied rig would go on reading the records of the first one.
    AHDSHREnvelopeParameters amp;
    ADSREnvelopeParameters filter;
    ADSREnvelopeParameters pitch;
    float glideRate = 0.0f;
    SamplerVoice voice;

    VoiceRig() {
        // The envelopes step once per 16 frames, so their records count time in steps at 44100 /
        // 16 = 2756.25 a second.
        amp.updateSampleRate(static_cast<float>(kRate / 16));
        filter.updateSampleRate(static_cast<float>(kRate / 16));
        pitch.updateSampleRate(static_cast<float>(kRate / 16));
        voice.ampEnvelope.parameters = &amp;
        voice.filterEnvelope.parameters = &filter;
        voice.pitchEnvelope.parameters = &pitch;
        voice.glideRate = &glideRate;
        voice.init(kRate);
    }

    // One chunk with the filter off unless a cutoff multiple is given; returns "finished or ran out".
    bool chunk(std::vector<float>& l, std::vector<float>& r, int frames = 16, float cutoffMultiple = -1.0f,
               float vintage = 0.0f, float juno = 0.0f) {
        // getSamples adds to the output, so the vectors are cleared for each chunk. If the
        // preparation already reports the end, getSamples is not called and the chunk stays
        // silent.
        l.assign(static_cast<std::size_t>(frames), 0.0f);
        r.assign(static_cast<std::size_t>(frames), 0.0f);
        if (voice.prepToGetSamples(frames, 1.0f, 0.0f, cutoffMultiple, 1.0f, 20.0f, 0.0f, 1.0f, 0.0f, 0.0f, 5.0f,
                                   vintage, juno, 1.0f, 1000.0f)) {
            return true;
        }
        // A juno above 0.5 makes getSamples run the smoothed filters in place of the plain ones.
        return voice.getSamples(frames, l.data(), r.data(), juno > 0.5f);
    }
};

// A mono buffer of constant value whose root is 440 Hz at the voice's rate.
void fill(SampleBuffer& b, int frames, float value, int channels = 1) {
    b.init(static_cast<float>(kRate), channels, frames);
    for (int i = 0; i < frames * channels; ++i) {
        // Channels are stored one after the other, left first, so in a stereo buffer the indices
        // from frames onward are the right side and get the opposite sign.
        b.samples[static_cast<std::size_t>(i)] = channels == 2 && i >= frames ? -value : value;
    }
    // A note at 440 Hz therefore advances one source frame per output frame, and one at 660 Hz
    // advances 1.5.
    b.noteFrequency = 440.0f;
}

} // namespace

TEST(SampleBuffer, InitCoversTheWholeSampleAndSetDataChecksTheIndex) {
    SampleBuffer b;
    b.init(48000, 2, 10);
    EXPECT_EQ(b.valueCount(), 20u);
    // End points name the last frame and not the one after it, so 10 frames give 9.
    EXPECT_EQ(b.endPoint, 9);
    EXPECT_EQ(b.loopEndPoint, 9);
    EXPECT_EQ(b.startPoint, 0);
    b.setData(19, 0.5f);
    b.setData(20, 1.0f); // outside: ignored
    EXPECT_EQ(b.samples[19], 0.5f);
    // A negative length counts as empty: nothing is allocated and the old data is gone.
    b.init(48000, 1, -5);
    EXPECT_EQ(b.valueCount(), 0u);
    EXPECT_EQ(b.samples, nullptr);
}

TEST(SamplerVoice, OutputStopsAtTheFrameWhereThePositionPassesTheEndPoint) {
    VoiceRig rig;
    SampleBuffer b;
    fill(b, 40, 1.0f);
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
    std::vector<float> l, r;
    EXPECT_FALSE(rig.chunk(l, r)); // 0 … 15, the envelope ramps in
    EXPECT_FALSE(rig.chunk(l, r)); // 16 … 31
    for (float v : l) {
        EXPECT_FLOAT_EQ(v, 1.0f);
    }
    EXPECT_TRUE(rig.chunk(l, r)); // 32 … 39, then the sample runs out
    // The end point, frame 39, is still played as the eighth frame of this chunk; position 40 is
    // the first one past it, and the remaining frames keep their 0.
    for (int f = 0; f < 16; ++f) {
        EXPECT_FLOAT_EQ(l[static_cast<std::size_t>(f)], f < 8 ? 1.0f : 0.0f) << "frame " << f;
        EXPECT_EQ(l[static_cast<std::size_t>(f)], r[static_cast<std::size_t>(f)]) << "mono feeds both sides";
    }
}

TEST(SamplerVoice, InterpolatesLinearlyAndReadsZeroPastTheData) {
    VoiceRig rig;
    SampleBuffer b;
    b.init(static_cast<float>(kRate), 2, 4);
    // The right side is the left with its sign turned, so swapped channels would show up as wrong
    // signs.
    const float planar[] = {0, 1, 2, 3, 0, -1, -2, -3};
    for (unsigned i = 0; i < 8; ++i) {
        b.setData(i, planar[i]);
    }
    b.noteFrequency = 440.0f;
    // Positions may now run to 5 although the data ends at frame 3. The missing frames count as 0,
    // so position 3.5 gives half of 3, or 1.5, and positions 4 to 5 give silence.
    b.endPoint = 5; // past the data
    rig.voice.start(69, static_cast<float>(kRate), 220.0f, 1.0f, &b, false, true, false);
    EXPECT_DOUBLE_EQ(rig.voice.increment, 0.5);
    std::vector<float> l, r;
    rig.chunk(l, r);
    // The first chunk ramps the envelope from 0 to 1 over 16 frames.
    const float expectedLeft[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 1.5f, 0.0f, 0.0f, 0.0f};
    for (int f = 0; f < 11; ++f) {
        // The ramp moves on before it is applied, so the first frame is scaled by 1/16 and the
        // sixteenth would get the full level.
        const float ramp = static_cast<float>(f + 1) / 16.0f;
        EXPECT_NEAR(l[static_cast<std::size_t>(f)], expectedLeft[f] * ramp, 1e-6f) << "frame " << f;
        EXPECT_NEAR(r[static_cast<std::size_t>(f)], -expectedLeft[f] * ramp, 1e-6f) << "frame " << f;
    }
    EXPECT_EQ(l[11], 0.0f) << "position 5.5 is past the end point";
}

TEST(SamplerVoice, LoopCarriesTheOvershootBackToTheLoopStart) {
    VoiceRig rig;
    SampleBuffer b;
    fill(b, 2000, 0.5f);
    b.isLooping = true;
    b.loopStartPoint = 100;
    b.loopEndPoint = 1000;
    rig.voice.start(69, static_cast<float>(kRate), 660.0f, 1.0f, &b, false, true, false);
    EXPECT_DOUBLE_EQ(rig.voice.increment, 1.5);
    rig.voice.position = 999.25;
    std::vector<float> l(1), r(1);
    // One frame moves the position to 999.25 + 1.5 = 1000.75, which is 0.75 past the loop end.
    // That excess must be added to the loop start; landing on 100 exactly would shorten the cycle
    // and shift the pitch.
    rig.voice.getSamples(1, l.data(), r.data(), false);
    EXPECT_DOUBLE_EQ(rig.voice.position, 100.75);
}

TEST(SamplerVoice, LoopThruReleaseDecidesWhetherTheReleaseLoops) {
    for (bool thru : {false, true}) {
        SCOPED_TRACE(thru ? "loop through the release" : "play on to the end");
        VoiceRig rig;
        rig.amp.releaseSamples = 10000; // a long release
        SampleBuffer b;
        fill(b, 400, 0.5f);
        b.isLooping = true;
        b.loopStartPoint = 10;
        b.loopEndPoint = 50;
        rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
        // The release length was changed after the rig's init, so it has to be copied into the
        // envelope's segments before it can take effect.
        rig.voice.ampEnvelope.updateParams();
        std::vector<float> l, r;
        rig.chunk(l, r);
        rig.voice.release(thru);
        bool ranOut = false;
        // 100 chunks of 16 are 1600 frames, four times the buffer, so a voice that leaves the loop
        // must run out. The release of 10000 steps is far from over by then and cannot be what
        // ends it.
        for (int i = 0; i < 100 && !ranOut; ++i) {
            ranOut = rig.chunk(l, r);
            if (thru) {
                EXPECT_LE(rig.voice.position, 50.0);
            }
        }
        EXPECT_EQ(ranOut, !thru);
    }
}

TEST(SamplerVoice, RetriggerFadesTheOldNoteOutThenStartsTheNewBuffer) {
    VoiceRig rig;
    SampleBuffer oldBuffer, newBuffer;
    fill(oldBuffer, 100000, 1.0f);
    fill(newBuffer, 100000, 0.5f);
    newBuffer.startPoint = 10;
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &oldBuffer, false, true, false);
    std::vector<float> l, r;
    for (int i = 0; i < 4; ++i) {
        rig.chunk(l, r);
    }
    rig.voice.restartSameNote(0.25f, &newBuffer, false);
    // 10 ms at the control rate: trunc(0.01 · 2756.25) = 27 steps of 16 frames. The old note falls
    // steadily; in the chunk where the fade ends the new buffer takes over.
    std::vector<std::vector<float>> fade;
    int chunks = 0;
    // The voice goes on playing the old buffer until the fade is over, so its buffer pointer marks
    // the switch. The bound of 100 ends the loop if the switch never comes.
    while (rig.voice.sampleBuffer == &oldBuffer && chunks < 100) {
        rig.chunk(l, r);
        fade.push_back(l);
        ++chunks;
    }
    float previous = 1.0f;
    // The last entry is left out because the new buffer already sounds in it.
    for (std::size_t c = 0; c + 1 < fade.size(); ++c) {
        for (float v : fade[c]) {
            EXPECT_LE(v, previous + 1e-6f) << "chunk " << c;
            previous = v;
        }
    }
    // A straight fade over 27 steps has 1/27 of the level left after 26 of them; the bound allows
    // half a step more.
    EXPECT_LT(previous, 1.5f / 27.0f) << "the old note has nearly reached 0";
    EXPECT_EQ(chunks, 27);
    EXPECT_EQ(rig.voice.sampleBuffer, &newBuffer);
    EXPECT_GE(rig.voice.position, 10.0);
    EXPECT_FLOAT_EQ(rig.voice.gain, 0.25f);
    for (int i = 0; i < 8; ++i) {
        rig.chunk(l, r);
    }
    // Eight chunks on, the level rests at 0.5 * 0.25 = 0.125, with nothing left of the fade or of
    // the old gain.
    EXPECT_FLOAT_EQ(l.back(), 0.5f * 0.25f) << "the new note at its new volume";
}

TEST(SamplerVoice, GlideFromA440ToA880AtOneSecondPerOctaveTakesOneSecond) {
    VoiceRig rig;
    rig.glideRate = 1.0f;
    SampleBuffer b;
    fill(b, 100, 1.0f);
    b.isLooping = true;
    b.loopStartPoint = 10;
    b.loopEndPoint = 90;
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
    EXPECT_EQ(rig.voice.glideSemitones, 0.0f) << "no glide from a voice that never played";
    // Stopping does not erase the pitch last played, and the next start glides from it.
    rig.voice.stop();
    rig.voice.start(81, static_cast<float>(kRate), 880.0f, 1.0f, &b, false, true, false);
    // The glide is kept as a distance from the new note in semitones: 440 Hz is one octave below
    // 880 Hz, hence -12, and it rises to 0.
    EXPECT_FLOAT_EQ(rig.voice.glideSemitones, -12.0f);
    std::vector<float> l, r;
    rig.chunk(l, r);
    // One chunk covers 12 * 16 / 44100, about 0.00435 semitones, so the multiplier is just above
    // the 0.5 that an octave down would give.
    EXPECT_NEAR(rig.voice.pitchMultiplier, std::exp2((-12.0 + 12.0 * 16 / kRate) / 12.0), 1e-6);
    int chunks = 1;
    while (rig.voice.glideSemitones != 0.0f && chunks < 5000) {
        rig.chunk(l, r);
        ++chunks;
    }
    // 44100 frames are 2756.25 chunks.
    EXPECT_NEAR(chunks, 2757, 2);
    // The loop above ends early only when the distance is exactly 0, and 2 to the power 0 is 1, so
    // no detuning remains after the glide.
    EXPECT_DOUBLE_EQ(rig.voice.pitchMultiplier, 1.0);

    rig.voice.stop();
    // The previous pitch of 880 Hz would call for a glide of +12; the legato flag, true here,
    // suppresses it.
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, true, true, false);
    EXPECT_EQ(rig.voice.glideSemitones, 0.0f) << "a legato start does not glide";
}

TEST(SamplerVoice, SustainChangesReachHeldNotesAtOnce) {
    VoiceRig rig;
    SampleBuffer b;
    fill(b, 100000, 1.0f);
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
    std::vector<float> l, r;
    rig.chunk(l, r);
    EXPECT_TRUE(rig.voice.ampEnvelope.isSustaining());
    rig.amp.sustainFraction = 0.5f; // the record only, no updateParams
    // The preparation reads the sustain level from the record itself and makes it the chunk's
    // target. The ramp reaches that target on the last of the 16 frames, which is why l.back() is
    // compared.
    rig.chunk(l, r);
    EXPECT_FLOAT_EQ(rig.voice.ampEnvelopeTarget, 0.5f);
    EXPECT_FLOAT_EQ(l.back(), 0.5f);
}

TEST(SamplerVoice, FilterSustainChangesAreHeardAtOnceOnlyInTheVintageForm) {
    for (float vintage : {0.0f, 1.0f}) {
        SCOPED_TRACE(vintage > 0 ? "vintage" : "standard");
        VoiceRig rig;
        rig.filter.sustainFraction = 1.0f;
        SampleBuffer b;
        fill(b, 100000, 1.0f);
        rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
        rig.voice.filterEnvelope.updateParams();
        std::vector<float> l, r;
        rig.chunk(l, r, 16, 1.0f, vintage);
        rig.chunk(l, r, 16, 1.0f, vintage);
        const double before = rig.voice.filterL.cutoffHz;
        // Only the record changes here. The standard form takes the level from the envelope's
        // segments, which updateParams would have to rewrite, while the vintage form follows the
        // record and lowers the cutoff in the very next chunk.
        rig.filter.sustainFraction = 0.0f;
        rig.chunk(l, r, 16, 1.0f, vintage);
        if (vintage > 0) {
            EXPECT_LT(rig.voice.filterL.cutoffHz, before);
        } else {
            EXPECT_EQ(rig.voice.filterL.cutoffHz, before);
        }
    }
}

TEST(SamplerVoice, StandardFormCutoffFollowsKeyTrackingAndTheEnvelope) {
    VoiceRig rig;
    rig.filter.sustainFraction = 0.5f;
    rig.voice.filterEnvelope.updateParams();
    SampleBuffer b;
    fill(b, 100000, 1.0f);
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, false);
    std::vector<float> l, r;
    // With key tracking at 1 the base is the note's own 440 Hz instead of middle C. The envelope
    // level 0.5 times strength 20 adds 10 to the multiple 3 + 1, so the cutoff comes to 440 * 14 =
    // 6160 Hz.
    rig.chunk(l, r, 16, 3.0f);
    EXPECT_TRUE(rig.voice.isFilterEnabled);
    // (1 · (440 − 261.626) + 261.626) · (3 + 1 + 0.5 · 20 · 1)
    EXPECT_NEAR(rig.voice.filterL.cutoffHz, 440.0 * 14.0, 0.01);
    EXPECT_EQ(rig.voice.filterR.cutoffHz, rig.voice.filterL.cutoffHz);
    rig.chunk(l, r, 16, -1.0f);
    EXPECT_FALSE(rig.voice.isFilterEnabled) << "a negative cutoff multiple turns the filter off";
}

TEST(SamplerVoice, TheSmoothedFilterInTheStandardFormKeepsItsInitialSettings) {
    VoiceRig rig;
    rig.filter.sustainFraction = 0.0f;
    rig.voice.filterEnvelope.updateParams();
    SampleBuffer b;
    fill(b, 100000, 1.0f);
    rig.voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, true, true);
    std::vector<float> l, r;
    rig.chunk(l, r, 16, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(rig.voice.smoothFilterL.cutoffHz, 20000);
    EXPECT_EQ(rig.voice.smoothFilterL.resonance, 0.1);
    // The state y1 leaves 0 once a filter has processed signal, so it tells which of the two
    // filters was run.
    EXPECT_NE(rig.voice.smoothFilterL.y1, 0.0) << "the smoothed filter processes";
    EXPECT_EQ(rig.voice.filterL.y1, 0.0) << "the plain filter stands idle";
    // Same voice and same arguments except for the vintage value, so the lower cutoff comes from
    // the change of form alone.
    rig.chunk(l, r, 16, 1.0f, 1.0f, 1.0f);
    EXPECT_LT(rig.voice.smoothFilterL.cutoffHz, 20000) << "the vintage form updates it";
}

TEST(SamplerVoice, EveryChunkMatchesTheFrameByFrameReadingRule) {
    // Chunks far from the loop points and chunks across them must both follow the per-frame rule:
    // envelope ramp, interpolation, advance, loop wrap, filter, and adding into what the output holds.
    // Chunk lengths that are not a multiple of four, odd ones and ones longer than a control step reach the
    // edges of the fast path. The fast path interpolates in single precision, so a frame may differ from the
    // double-precision rule by a few float steps of the signal level (up to 3e-7 here, after the resonant
    // filter). The tolerance is 120 dB below full scale: far below anything audible, far below what a wrong
    // position, gain or coefficient would give.
    constexpr float kReadingTolerance = 1e-6f;
    // Not 0, so that a getSamples that overwrote the output instead of adding to it would be off
    // by 0.25.
    constexpr float kAlreadyThere = 0.25f;
    struct Case {
        const char* name;
        int channels;
        int frames;
        float cutoff; // negative: filter off
    };
    const Case cases[] = {
        {"stereo, filter off", 2, 16, -1.0f},  {"stereo, filter on", 2, 16, 2.0f},
        {"mono, filter off", 1, 16, -1.0f},    {"mono, filter on", 1, 16, 2.0f},
        {"stereo, 7 frames, filter off", 2, 7, -1.0f}, {"stereo, 7 frames, filter on", 2, 7, 2.0f},
        {"mono, 5 frames, filter on", 1, 5, 2.0f},     {"stereo, 1 frame, filter on", 2, 1, 2.0f},
        {"stereo, 37 frames, filter off", 2, 37, -1.0f}, {"stereo, 37 frames, filter on", 2, 37, 2.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        constexpr int kFrames = 3000;
        SampleBuffer b;
        b.init(static_cast<float>(kRate), k.channels, kFrames);
        for (int i = 0; i < k.channels * kFrames; ++i) {
            b.samples[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(i * 0.05) * 0.7);
        }
        // With two channels the right side's data begins after the 3000 left frames; with one,
        // both sides read the same values.
        const std::size_t rightOffset = k.channels > 1 ? kFrames : 0;
        b.noteFrequency = 440.0f;
        b.isLooping = true;
        b.loopStartPoint = 500;
        b.loopEndPoint = 2500;
        VoiceRig rig;
        // A 40-step attack keeps the envelope delta above 0 in the first chunks, so the ramp
        // inside a chunk is compared as well as the steady level.
        rig.amp.attackSamples = 40;
        rig.voice.ampEnvelope.updateParams();
        // At 466.16 / 440, about 1.0595 source frames per output frame, the positions fall between
        // frames and interpolation comes into play.
        rig.voice.start(70, static_cast<float>(kRate), 466.16f, 0.8f, &b, false, true, false);
        int wraps = 0;
        const int n = k.frames;
        // About 6400 frames in all, whatever the chunk length. That is some 6750 source frames,
        // which carries the reading past the loop end after 2500, 4500 and 6500.
        for (int c = 0; c < 6400 / n; ++c) {
            std::vector<float> l(static_cast<std::size_t>(n), kAlreadyThere), r(static_cast<std::size_t>(n), kAlreadyThere);
            ASSERT_FALSE(rig.voice.prepToGetSamples(n, 1, 0, k.cutoff, 1, 20, 0, 0.5f, 0, 0, 5, 0, 0, 1, 1000));
            // The starting state is copied after the preparation, which sets the delta and the
            // multiplier, and before getSamples, which moves the position, the envelope value and
            // the filter memory. Copied any later, the reference would begin where the chunk ends.
            double pos = rig.voice.position;
            float e = rig.voice.ampEnvelopeValue;
            const float delta = rig.voice.ampEnvelopeDelta;
            const double step = rig.voice.increment * rig.voice.pitchMultiplier;
            LowPassFilter2 fl = rig.voice.filterL, fr = rig.voice.filterR;
            ASSERT_FALSE(rig.voice.getSamples(n, l.data(), r.data(), false));
            for (int f = 0; f < n; ++f) {
                e += delta;
                // The loop end at 2500 lies well inside the 3000 frames, so reading entry i + 1
                // stays within the channel.
                const auto i = static_cast<std::size_t>(pos);
                const double t = pos - static_cast<double>(i);
                const double g = rig.voice.gain * e;
                float el = static_cast<float>(((1 - t) * b.samples[i] + t * b.samples[i + 1]) * g);
                float er = static_cast<float>(
                    ((1 - t) * b.samples[rightOffset + i] + t * b.samples[rightOffset + i + 1]) * g);
                pos += step;
                // The comparison is strict, so a position exactly on the loop end still plays. The
                // wrap comes after the frame is read and affects the next frame only.
                if (pos > b.loopEndPoint) {
                    pos = pos - b.loopEndPoint + b.loopStartPoint;
                    ++wraps;
                }
                if (k.cutoff >= 0) {
                    el = fl.processSample(el);
                    er = fr.processSample(er);
                }
                ASSERT_NEAR(l[static_cast<std::size_t>(f)], kAlreadyThere + el, kReadingTolerance)
                    << "chunk " << c << " frame " << f;
                ASSERT_NEAR(r[static_cast<std::size_t>(f)], kAlreadyThere + er, kReadingTolerance)
                    << "chunk " << c << " frame " << f;
            }
            // The next chunk starts from this position, so a difference here would carry on into
            // all later chunks.
            ASSERT_DOUBLE_EQ(rig.voice.position, pos);
        }
        EXPECT_GE(wraps, 2);
    }
}

TEST(SamplerVoice, VibratoKeepsItsPhaseWhileItHasNoDepth) {
    // Without depth the vibrato adds nothing but runs on, so depth given later picks it up where a voice
    // that had depth all along is.
    SampleBuffer b;
    // 44100 frames are far more than the 38 chunks of 16 need, so neither voice runs out of
    // sample.
    b.init(static_cast<float>(kRate), 1, 44100);
    b.noteFrequency = 440.0f;
    VoiceRig still, moving;
    for (VoiceRig* rig : {&still, &moving}) {
        rig->voice.start(69, static_cast<float>(kRate), 440.0f, 1.0f, &b, false, false, false);
    }
    // No frames are rendered in this case; the vibrato moves on in the preparation, once per
    // chunk.
    for (int c = 0; c < 37; ++c) {
        // The two calls differ only in the vibrato depth, 0.0 against 0.5.
        ASSERT_FALSE(still.voice.prepToGetSamples(16, 1, 0, -1, 1, 0, 0, 1, 0, 0.0f, 5, 0, 0, 0, 1000));
        ASSERT_FALSE(moving.voice.prepToGetSamples(16, 1, 0, -1, 1, 0, 0, 1, 0, 0.5f, 5, 0, 0, 0, 1000));
        ASSERT_EQ(still.voice.voiceLFOSemitones, 0.0f) << "chunk " << c;
        ASSERT_EQ(still.voice.pitchMultiplier, 1.0) << "chunk " << c;
    }
    EXPECT_GT(moving.voice.voiceLFO.phase, 0.0f);
    // Exact equality is expected, because both phases have gone through the same 37 additions from
    // the same start. The check above makes sure that they moved at all.
    EXPECT_EQ(still.voice.voiceLFO.phase, moving.voice.voiceLFO.phase);
    ASSERT_FALSE(still.voice.prepToGetSamples(16, 1, 0, -1, 1, 0, 0, 1, 0, 0.5f, 5, 0, 0, 0, 1000));
    ASSERT_FALSE(moving.voice.prepToGetSamples(16, 1, 0, -1, 1, 0, 0, 1, 0, 0.5f, 5, 0, 0, 0, 1000));
    EXPECT_NE(still.voice.voiceLFOSemitones, 0.0f);
    // Equal phases and now equal depths give the same offset; a vibrato that stood still without
    // depth would be 37 chunks behind.
    EXPECT_EQ(still.voice.voiceLFOSemitones, moving.voice.voiceLFOSemitones);
}
