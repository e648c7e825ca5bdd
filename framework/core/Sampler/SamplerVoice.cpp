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
    previousNoteVolume = noteVolume;
    newSampleBuffer = buffer;
    ampEnvelope.restart();
    noteVolume = volume;
    filterEnvelope.restart();
    pitchEnvelope.restart();
    applyLFORule();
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
    voiceLFOSemitones = voiceLFO.nextSample() * voiceLFODepth;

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

namespace {

// Left and right side by side: both channels of a frame go through each step of the read and the filter
// together. Every lane rounds as the scalar operation does, so the result equals the frame-by-frame rule.
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

Pair roundedToFloat(Pair v) noexcept {
    return __builtin_convertvector(__builtin_convertvector(v, FloatPair), Pair);
}

} // namespace

template <bool Stereo, int FilterMode>
void SamplerVoice::renderFast(int frames, float* left, float* right) noexcept {
    const SampleBuffer& b = *sampleBuffer;
    const float* sl = b.samples.get();
    const float* sr = Stereo ? sl + b.sampleCount : sl;
    const double step = increment * pitchMultiplier;
    const float g0 = gain;
    const float delta = ampEnvelopeDelta;
    float e = ampEnvelopeValue;
    double pos = position;
    if constexpr (FilterMode == 2) {
        for (int f = 0; f < frames; ++f) {
            e += delta;
            const double g = g0 * e;
            const auto i = static_cast<std::int64_t>(pos);
            const double t = pos - static_cast<double>(i);
            const double u = 1.0 - t;
            const float l = static_cast<float>((u * sl[i] + t * sl[i + 1]) * g);
            const float r = Stereo ? static_cast<float>((u * sr[i] + t * sr[i + 1]) * g) : l;
            left[f] += smoothFilterL.processSample(l);
            right[f] += smoothFilterR.processSample(r);
            pos += step;
        }
    } else {
        const LowPassFilter2& fl = filterL;
        const LowPassFilter2& fr = filterR;
        const Pair c0 = {fl.a0, fr.a0}, c1 = {fl.a1, fr.a1}, c2 = {fl.a2, fr.a2};
        const Pair d1 = {fl.b1, fr.b1}, d2 = {fl.b2, fr.b2};
        Pair x1 = {fl.x1, fr.x1}, x2 = {fl.x2, fr.x2}, y1 = {fl.y1, fr.y1}, y2 = {fl.y2, fr.y2};
        for (int f = 0; f < frames; ++f) {
            e += delta;
            const double g = g0 * e;
            const auto i = static_cast<std::int64_t>(pos);
            const double t = pos - static_cast<double>(i);
            const double u = 1.0 - t;
            const FloatPair hereF = {sl[i], sr[i]};
            const FloatPair nextF = {sl[i + 1], sr[i + 1]};
            const Pair here = __builtin_convertvector(hereF, Pair);
            const Pair next = __builtin_convertvector(nextF, Pair);
            const Pair v = (u * here + t * next) * g;
            FloatPair out;
            if constexpr (FilterMode == 1) {
                const Pair x = roundedToFloat(v);
                const Pair y = (c0 * x + c1 * x1 + c2 * x2 - d2 * y2) - d1 * y1;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                out = __builtin_convertvector(y, FloatPair);
            } else {
                out = __builtin_convertvector(v, FloatPair);
            }
            left[f] += out[0];
            right[f] += out[1];
            pos += step;
        }
        if constexpr (FilterMode == 1) {
            filterL.x1 = x1[0];
            filterR.x1 = x1[1];
            filterL.x2 = x2[0];
            filterR.x2 = x2[1];
            filterL.y1 = y1[0];
            filterR.y1 = y1[1];
            filterL.y2 = y2[0];
            filterR.y2 = y2[1];
        }
    }
    position = pos;
    ampEnvelopeValue = e;
    ampEnvelopeStepsLeft -= frames;
}

bool SamplerVoice::renderExact(int frames, float* left, float* right, bool isJunoFilter) noexcept {
    const SampleBuffer& b = *sampleBuffer;
    const float* data = b.samples.get();
    const std::int64_t count = b.sampleCount;
    const bool stereo = b.channelCount > 1;
    const double step = increment * pitchMultiplier;
    auto at = [&](std::int64_t channelOffset, std::int64_t index) -> double {
        return index >= 0 && index < count ? data[channelOffset + index] : 0.0;
    };
    for (int f = 0; f < frames; ++f) {
        float e = ampEnvelopeValue;
        if (ampEnvelopeStepsLeft > 0) {
            e += ampEnvelopeDelta;
            ampEnvelopeValue = e;
            --ampEnvelopeStepsLeft;
        }
        if (!(position <= b.endPoint)) {
            return true;
        }
        float l = 0.0f;
        float r = 0.0f;
        if (data != nullptr && count != 0) {
            const double g = gain * e;
            const auto i = static_cast<std::int64_t>(std::floor(position));
            const double t = position - static_cast<double>(i);
            l = static_cast<float>(((1.0 - t) * at(0, i) + t * at(0, i + 1)) * g);
            r = stereo ? static_cast<float>(((1.0 - t) * at(count, i) + t * at(count, i + 1)) * g) : l;
        }
        position += step;
        if (b.isLooping && isLooping && position > b.loopEndPoint) {
            position = position - b.loopEndPoint + b.loopStartPoint;
        }
        if (isFilterEnabled) {
            if (isJunoFilter) {
                l = smoothFilterL.processSample(l);
                r = smoothFilterR.processSample(r);
            } else {
                l = filterL.processSample(l);
                r = filterR.processSample(r);
            }
        }
        left[f] += l;
        right[f] += r;
    }
    return false;
}

bool SamplerVoice::getSamples(int n, float* left, float* right, bool isJunoFilter) noexcept {
    if (sampleBuffer == nullptr) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    const SampleBuffer& b = *sampleBuffer;
    const double step = increment * pitchMultiplier;
    // The whole chunk stays inside the data, before the end point and before the loop end: no per-frame
    // checks are needed. A small margin keeps accumulated rounding away from the limits.
    const double last = position + step * n;
    const bool loops = b.isLooping && isLooping;
    const double limit = loops ? std::min<double>(b.endPoint, b.loopEndPoint) : b.endPoint;
    const bool fast = b.samples != nullptr && b.sampleCount > 0 && ampEnvelopeStepsLeft >= n && step >= 0.0 &&
                      position >= 0.0 && last + 1e-6 <= limit && last + 1.0 < static_cast<double>(b.sampleCount);
    if (!fast) {
        return renderExact(n, left, right, isJunoFilter);
    }
    const bool stereo = b.channelCount > 1;
    const int mode = !isFilterEnabled ? 0 : (isJunoFilter ? 2 : 1);
    switch ((stereo ? 3 : 0) + mode) {
    case 0: renderFast<false, 0>(n, left, right); break;
    case 1: renderFast<false, 1>(n, left, right); break;
    case 2: renderFast<false, 2>(n, left, right); break;
    case 3: renderFast<true, 0>(n, left, right); break;
    case 4: renderFast<true, 1>(n, left, right); break;
    default: renderFast<true, 2>(n, left, right); break;
    }
    return false;
}

} // namespace VeloraCore
