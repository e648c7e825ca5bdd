#pragma once

#include "framework/core/Sampler/ADSREnvelope.hpp"
#include "framework/core/Sampler/AHDSHREnvelope.hpp"
#include "framework/core/Sampler/FunctionTableOscillator.hpp"
#include "framework/core/Sampler/LowPassFilter2.hpp"
#include "framework/core/Sampler/SampleBuffer.hpp"
#include "framework/core/Sampler/SmoothPassFilter.hpp"

#include <cstdint>

namespace VeloraCore {

// One note of the sample-player core: reads a `SampleBuffer` at a variable rate with linear interpolation,
// loops it, shapes it with an amplitude envelope, filters it with a resonant low-pass whose cutoff follows a
// filter envelope, key tracking and velocity, and bends its pitch with glide, a pitch envelope, a per-voice
// vibrato and the core's pitch offset.
//
// The core calls it on the render thread: once per chunk of at most 16 frames `prepToGetSamples`
// (envelopes, LFO, glide, pitch and filter coefficients), then `getSamples` (interpolation, envelope ramp,
// filter, mixing). `init` runs on a control thread.
class SamplerVoice {
public:
    // Frames per control step: envelopes and the vibrato LFO run at a sixteenth of the audio rate.
    static constexpr int kChunkFrames = 16;

    // Sets up filters, envelopes and the vibrato LFO for the rate. Control thread.
    void init(double rate);

    // Starts a free voice. Render thread.
    void start(unsigned note, float rate, float frequency, float volume, SampleBuffer* buffer, bool isLegato,
               bool isGlideOn, bool isJunoFilter) noexcept;
    // Takes over a sounding voice for another note with a fade of the old one. Render thread.
    void restartNewNote(unsigned note, float rate, float frequency, float volume, SampleBuffer* buffer,
                        bool extraFlag, bool isLegato, bool isGlideOn, bool isJunoFilter) noexcept;
    // Changes the note of a sounding voice; envelopes, position, volume and buffer continue. Render thread.
    void restartNewNoteLegato(unsigned note, float rate, float frequency, bool isGlideOn,
                              bool isJunoFilter) noexcept;
    // Retriggers a sounding voice on the same note with a fade. Render thread.
    void restartSameNote(float volume, SampleBuffer* buffer, bool extraFlag) noexcept;
    // Note off: the envelopes release; the loop ends unless it runs through the release. Render thread.
    void release(bool loopThruRelease) noexcept;
    // Silences and frees the voice at once. Render thread.
    void stop() noexcept;

    // Control-rate work for the next `sampleCount` frames; true when the voice has finished (its amplitude
    // envelope is idle). The flags arrive as 0 or 1. Render thread.
    bool prepToGetSamples(int sampleCount, float masterVolume, float pitchOffset, float cutoffMultiple,
                          float keyTracking, float cutoffEnvelopeStrength, float cutoffEnvelopeVelocityScaling,
                          float resLinear, float pitchADSRSemitones, float voiceLFODepth,
                          float voiceLFOFrequency, float isVintageFilterADSR, float isJunoFilter,
                          float isGlideOn, float userCutoff) noexcept;
    // Adds `sampleCount` frames into both arrays; true when the sample ran out (or there is no buffer).
    // Render thread.
    bool getSamples(int sampleCount, float* left, float* right, bool isJunoFilter) noexcept;

    float sampleRate = 0.0f;
    bool isLooping = false;           // this note still loops
    double position = 0.0;            // read position, frames
    double increment = 0.0;           // frames per output frame before pitch modulation
    double pitchMultiplier = 0.0;     // 2^(pitch offset / 12) of the current chunk
    SampleBuffer* sampleBuffer = nullptr; // buffer being played, not owned
    LowPassFilter2 filterL, filterR;
    AHDSHREnvelope ampEnvelope;
    ADSREnvelope filterEnvelope;
    ADSREnvelope pitchEnvelope;
    FunctionTableOscillator voiceLFO; // per-voice vibrato
    bool restartVoiceLFO = false;     // copied from the core before every chunk
    const float* glideRate = nullptr; // the core's glide rate, seconds per octave; 0 = no glide
    std::int32_t noteNumber = -1;     // -1 = free
    float noteFrequency = 0.0f;       // frequency of the current note, Hz
    float glideSemitones = 0.0f;      // remaining glide offset, moves toward 0
    float pitchEnvelopeSemitones = 0.0f;
    float voiceLFOSemitones = 0.0f;
    float noteVolume = 0.0f;          // velocity / 127
    float previousNoteVolume = 0.0f;  // volume of the note faded out by a restart
    SampleBuffer* newSampleBuffer = nullptr; // buffer to switch to when a restart fade ends
    float gain = 0.0f;                // volume × master volume of the chunk
    float ampEnvelopeValue = 0.0f;    // envelope value applied to the last frame
    float ampEnvelopeTarget = 0.0f;   // envelope value at the end of the chunk
    float ampEnvelopeDelta = 0.0f;    // per-frame change toward the target
    std::int32_t ampEnvelopeStepsLeft = 0;
    bool isFilterEnabled = false;     // filter applied in this chunk
    bool voiceLFOStarted = false;     // the vibrato phase has been reset at least once
    // Last: only the smoothed filter form touches them, so the state of the plain form shares fewer cache lines.
    SmoothPassFilter smoothFilterL, smoothFilterR;

private:
    float multipliedPitch_ = 0.0f; // pitch whose 2^(pitch / 12) is in `pitchMultiplier`

    float currentGlideRate() const noexcept { return glideRate ? *glideRate : 0.0f; }
    void setUpFilters(float rate, bool isJunoFilter) noexcept;
    void glideFrom(float previousFrequency, float frequency) noexcept;
    void applyLFORule() noexcept;
    void setAmpRamp(int frames, float value) noexcept;
    void switchToNewBuffer() noexcept;

    template <bool Stereo, int FilterMode>
    void renderFast(int frames, float* left, float* right) noexcept;
    bool renderExact(int frames, float* left, float* right, bool isJunoFilter) noexcept;
};

} // namespace VeloraCore
