#include "framework/core/Sampler/SamplerVoice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VeloraCore {

namespace {

// Middle C, the pivot of key tracking in the standard filter form.
constexpr float kMiddleCHz = 261.626f;
// The C an octave below, the pivot of the vintage form.
constexpr double kLowCHz = 130.81;
// The fixed top of the vintage cutoff range, whatever the sample rate.
constexpr double kVintageTopHz = 22050.0;

// Frames per output frame that play `frequency` from a buffer. A buffer without a usable root frequency
// plays at its recorded pitch instead of producing an infinite rate.
double incrementFor(const SampleBuffer& b, float rate, float frequency) noexcept {
    const float rateRatio = rate > 0.0f ? b.sampleRate / rate : 0.0f;
    const float inc = rateRatio * (frequency / b.noteFrequency);
    if (!std::isfinite(inc)) {
        return std::isfinite(rateRatio) ? rateRatio : 0.0;
    }
    return inc;
}

} // namespace

void SamplerVoice::init(double rate) {
    sampleRate = static_cast<float>(rate);
    filterL.init(rate);
    filterR.init(rate);
    smoothFilterL.init(rate);
    smoothFilterR.init(rate);
    ampEnvelope.init(CurvatureType::moderate);
    filterEnvelope.init(CurvatureType::moderate);
    pitchEnvelope.init(CurvatureType::moderate);
    voiceLFO.table.init(256);
    voiceLFO.table.sinusoid(1.0f);
    voiceLFO.init(rate / kChunkFrames, 5.0f, 256);
    restartVoiceLFO = false;
    gain = 0.0f;
    ampEnvelopeValue = 0.0f;
    ampEnvelopeTarget = 0.0f;
    ampEnvelopeDelta = 0.0f;
    ampEnvelopeStepsLeft = 0;
}

void SamplerVoice::setUpFilters(float rate, bool isJunoFilter) noexcept {
    sampleRate = rate;
    if (isJunoFilter) {
        smoothFilterL.updateSampleRate(rate);
        smoothFilterR.updateSampleRate(rate);
    } else {
        // The plain filters keep their state and coefficients; only the rate for the next update changes.
        filterL.sampleRate = rate;
        filterR.sampleRate = rate;
    }
}

void SamplerVoice::glideFrom(float previousFrequency, float frequency) noexcept {
    if (!(currentGlideRate() > 0.0f) || previousFrequency == 0.0f || previousFrequency == frequency) {
        return;
    }
    glideSemitones = -12.0f * std::log2(frequency / previousFrequency);
    if (std::fabs(glideSemitones) < 0.01f || !std::isfinite(glideSemitones)) {
        glideSemitones = 0.0f;
    }
}

void SamplerVoice::applyLFORule() noexcept {
    if (restartVoiceLFO || !voiceLFOStarted) {
        voiceLFO.phase = 0.0f;
        voiceLFOStarted = true;
    }
}

void SamplerVoice::start(unsigned note, float rate, float frequency, float volume, SampleBuffer* buffer,
                         bool isLegato, bool isGlideOn, bool isJunoFilter) noexcept {
    if (buffer == nullptr) {
        return;
    }
    position = buffer->startPoint;
    increment = incrementFor(*buffer, rate, frequency);
    pitchMultiplier = 1.0;
    multipliedPitch_ = 0.0f;
    sampleBuffer = buffer;
    newSampleBuffer = nullptr;
    isLooping = buffer->isLooping;
    noteVolume = volume;

    ampEnvelope.start();
    ampEnvelopeValue = 0.0f;
    ampEnvelopeTarget = 0.0f;
    ampEnvelopeDelta = 0.0f;
    ampEnvelopeStepsLeft = 0;

    setUpFilters(rate, isJunoFilter);

    filterEnvelope.start();
    pitchEnvelope.start();
    voiceLFOSemitones = 0.0f;
    glideSemitones = 0.0f;
    pitchEnvelopeSemitones = 0.0f;

    if (isGlideOn && !isLegato) {
        glideFrom(noteFrequency, frequency);
    }
    noteFrequency = frequency;
    noteNumber = static_cast<std::int32_t>(note);
    applyLFORule();
}

void SamplerVoice::restartNewNote(unsigned note, float rate, float frequency, float volume,
                                  SampleBuffer* buffer, bool /*extraFlag*/, bool isLegato, bool isGlideOn,
                                  bool isJunoFilter) noexcept {
    setUpFilters(rate, isJunoFilter);
    // The rate follows the buffer still sounding; the new buffer takes over when the fade ends.
    if (sampleBuffer != nullptr) {
        increment = incrementFor(*sampleBuffer, rate, frequency);
    }
    glideSemitones = 0.0f;
    // A retrigger glides unless it is legato with the glide switch off: without legato the switch is not
    // consulted here, as instruments voiced on this voice expect.
    if (!isLegato || isGlideOn) {
        glideFrom(noteFrequency, frequency);
    }
    pitchEnvelopeSemitones = 0.0f;
    voiceLFOSemitones = 0.0f;
    noteFrequency = frequency;
    noteNumber = static_cast<std::int32_t>(note);
    restartSameNote(volume, buffer, false);
}

void SamplerVoice::restartNewNoteLegato(unsigned note, float rate, float frequency, bool isGlideOn,
                                        bool isJunoFilter) noexcept {
    setUpFilters(rate, isJunoFilter);
    if (sampleBuffer != nullptr) {
        increment = incrementFor(*sampleBuffer, rate, frequency);
    }
    glideSemitones = 0.0f;
    if (isGlideOn) {
        glideFrom(noteFrequency, frequency);
    }
    noteFrequency = frequency;
    noteNumber = static_cast<std::int32_t>(note);
}

void SamplerVoice::restartSameNote(float volume, SampleBuffer* buffer, bool /*extraFlag*/) noexcept {
    previousNoteVolume = noteVolume;
    newSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    applyLFORule();
}

void SamplerVoice::release(bool loopThruRelease) noexcept {
    if (!loopThruRelease) {
        isLooping = false;
    }
    ampEnvelope.release();
    filterEnvelope.release();
    pitchEnvelope.release();
}

void SamplerVoice::stop() noexcept {
    noteNumber = -1;
    ampEnvelope.reset();
    ampEnvelopeValue = 0.0f;
    ampEnvelopeTarget = 0.0f;
    ampEnvelopeDelta = 0.0f;
    ampEnvelopeStepsLeft = 0;
    filterEnvelope.reset();
    pitchEnvelope.reset();
}

void SamplerVoice::setAmpRamp(int frames, float value) noexcept {
    ampEnvelopeStepsLeft = frames;
    ampEnvelopeTarget = value;
    if (frames < 1) {
        ampEnvelopeDelta = 0.0f;
        ampEnvelopeValue = value;
    } else {
        ampEnvelopeDelta = (value - ampEnvelopeValue) / static_cast<float>(frames);
    }
}

void SamplerVoice::switchToNewBuffer() noexcept {
    if (newSampleBuffer == nullptr) {
        return;
    }
    sampleBuffer = newSampleBuffer;
    newSampleBuffer = nullptr;
    position = sampleBuffer->startPoint;
    increment = incrementFor(*sampleBuffer, sampleRate, noteFrequency);
    isLooping = sampleBuffer->isLooping;
}

bool SamplerVoice::prepToGetSamples(int n, float masterVolume, float pitchOffset, float cutoffMultiple,
                                    float keyTracking, float cutoffEnvelopeStrength,
                                    float cutoffEnvelopeVelocityScaling, float resLinear,
                                    float pitchADSRSemitones, float voiceLFODepth, float voiceLFOFrequency,
                                    float isVintageFilterADSR, float isJunoFilter, float /*isGlideOn*/,
                                    float userCutoff) noexcept {
    if (ampEnvelope.isIdle()) {
        return true;
    }

    // Amplitude: one envelope step per chunk, interpolated per frame in `getSamples`.
    if (ampEnvelope.isFading()) {
        gain = previousNoteVolume * masterVolume;
        float v = ampEnvelope.step();
        setAmpRamp(n, v);
        if (!ampEnvelope.isFading()) {
            gain = noteVolume * masterVolume;
            v = ampEnvelope.step();
            setAmpRamp(n, v);
            switchToNewBuffer();
        }
    } else {
        gain = noteVolume * masterVolume;
        float v = ampEnvelope.step();
        if (ampEnvelope.isSustaining() && ampEnvelope.parameters != nullptr) {
            // Sustain changes reach held notes at once.
            v = ampEnvelope.parameters->sustainFraction;
        }
        setAmpRamp(n, v);
    }

    // Glide: the rate is in seconds per octave; a rate that is not positive would slide away for ever.
    const float r = currentGlideRate();
    if (r > 0.0f && glideSemitones != 0.0f && sampleRate > 0.0f) {
        const float move = (static_cast<float>(n) / sampleRate) * 12.0f / r;
        if (glideSemitones > 0.0f) {
            glideSemitones = std::max(0.0f, glideSemitones - move);
        } else {
            glideSemitones = std::min(0.0f, glideSemitones + move);
        }
    }

    pitchEnvelopeSemitones = pitchEnvelope.step() * pitchADSRSemitones;
    voiceLFO.setFrequency(voiceLFOFrequency);
    if (voiceLFODepth == 0.0f) {
        // Without depth the vibrato keeps its phase and adds nothing; its table is not read.
        voiceLFO.advance();
        voiceLFOSemitones = 0.0f;
    } else {
        voiceLFOSemitones = voiceLFO.nextSample() * voiceLFODepth;
    }

    const float pitch = glideSemitones + pitchOffset + pitchEnvelopeSemitones + voiceLFOSemitones;
    if (pitch != multipliedPitch_ || pitchMultiplier == 0.0) {
        // Held notes without modulation keep their pitch; the power of two is computed only when it moves.
        multipliedPitch_ = pitch;
        pitchMultiplier = std::exp2(static_cast<double>(pitch) / 12.0);
        if (!std::isfinite(pitchMultiplier)) {
            pitchMultiplier = 1.0;
        }
    }

    const float vf = cutoffEnvelopeVelocityScaling * noteVolume + (1.0f - cutoffEnvelopeVelocityScaling);
    const float k = static_cast<float>(pitchMultiplier) * noteFrequency;

    if (isVintageFilterADSR < 0.5f) {
        if (cutoffMultiple < 0.0f) {
            isFilterEnabled = false;
            return false;
        }
        isFilterEnabled = true;
        const float f = filterEnvelope.step();
        const float cutoff = (keyTracking * (k - kMiddleCHz) + kMiddleCHz) *
                             (cutoffMultiple + 1.0f + f * cutoffEnvelopeStrength * vf);
        // The smooth filters are not updated in this form; a voice in it with the smoothed filter chosen
        // keeps their last settings, as instruments voiced on this form expect.
        filterL.setParameters(cutoff, resLinear);
        filterR.copyParameters(filterL);
        filterL.flushDenormals();
        filterR.flushDenormals();
        return false;
    }

    isFilterEnabled = cutoffMultiple >= 0.0f;
    float f = filterEnvelope.step();
    if (filterEnvelope.isSustaining() && filterEnvelope.parameters != nullptr) {
        f = filterEnvelope.parameters->sustainFraction;
    }
    const double range = kVintageTopHz - userCutoff;
    double cutoff = userCutoff + range * static_cast<double>(vf * cutoffEnvelopeStrength * f);
    if (k > kLowCHz) {
        const double ratio = k / kLowCHz;
        const double e = std::max(1.0 / (12.0 - std::log2(ratio)), 0.041666668);
        cutoff += range * (std::pow(ratio, e) - 1.0) * keyTracking / 3.33;
    }
    cutoff = std::min(cutoff, kVintageTopHz);
    if (isJunoFilter >= 0.5f) {
        smoothFilterL.setParameters(cutoff, resLinear);
        smoothFilterR.setParameters(cutoff, resLinear);
        smoothFilterL.flushDenormals();
        smoothFilterR.flushDenormals();
    } else {
        filterL.setParameters(cutoff, resLinear);
        filterR.copyParameters(filterL);
        filterL.flushDenormals();
        filterR.flushDenormals();
    }
    return false;
}

} // namespace VeloraCore
