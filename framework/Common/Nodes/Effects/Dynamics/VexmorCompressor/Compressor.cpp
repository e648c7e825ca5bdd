/*
 * Derives a gain from the level of each sample and applies it to a delayed copy of that sample.
 * Process feeds the detector, turns its decibel reading into a linear factor with
 * calcCompressorGain and multiplies the delay line's output by it. The envelope and the delay's
 * indexes carry over between calls, so one Compressor serves one continuous signal, frames in
 * order.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/Compressor.hpp"

#include <algorithm>
#include <cmath>

void CEnvelopeDetector::init(float rate, float attack, float release, bool analog, unsigned int mode,
                             bool log) noexcept {
    sampleRate = rate;
    analogTimeConstant = analog;
    detectMode = mode;
    logOutput = log;
    envelope = 0.0f;
    attackMs = attack;
    releaseMs = release;
    attackCoefficient = coefficient(attack);
    releaseCoefficient = coefficient(release);
}

float CEnvelopeDetector::coefficient(float ms) const noexcept {
    const float c = analogTimeConstant ? -0.43533394f : -2.0f;
    // The coefficient is the share of the old distance to the input kept per sample: with the -2
    // constant, 0.1 ms at 44100 Hz gives exp(-2 / 4.41), about 0.64. A time of 0 gives
    // exp(-infinity) = 0, so the envelope jumps straight to the input.
    return std::exp(c / (sampleRate * ms * 0.001f));
}

void CEnvelopeDetector::setAttackDuration(float ms) noexcept {
    // Only the time is compared, so a changed sampleRate or analogTimeConstant needs init to reach
    // both coefficients.
    if (ms == attackMs) return;
    attackMs = ms;
    attackCoefficient = coefficient(ms);
}

void CEnvelopeDetector::setReleaseDuration(float ms) noexcept {
    if (ms == releaseMs) return;
    releaseMs = ms;
    releaseCoefficient = coefficient(ms);
}

float CEnvelopeDetector::detect(float input) noexcept {
    float value = input;
    if (detectMode == 0) value = std::fabs(input);
    else if (detectMode == 1) value = input * input;
    else value = std::sqrt(input * input);
    const float c = value > envelope ? attackCoefficient : releaseCoefficient;
    float e = c * (envelope - value) + value;
    constexpr float kSmallestNormal = 1.175494351e-38f;
    if ((e > 0.0f && e < kSmallestNormal) || (e < 0.0f && e > -kSmallestNormal)) e = 0.0f;
    e = std::clamp(e, 0.0f, 1.0f);
    envelope = e;
    if (!logOutput) return e;
    return e <= 0.0f ? -96.0f : 20.0f * std::log10(e);
}

void CDelay::init(int length, float sampleRate) {
    bufferLength = std::max(length, 1);
    buffer.assign(static_cast<std::size_t>(bufferLength), 0.0f);
    samplesPerMillisecond = sampleRate / 1000.0f;
    readIndex = 0;
    writeIndex = 0;
}

void CDelay::placeReadIndex() noexcept {
    outputGain = std::pow(10.0f, outputAttenuationDb / 20.0f);
    delayInSamples = std::min(delayMs * samplesPerMillisecond, static_cast<float>(bufferLength - 1));
    readIndex = writeIndex - static_cast<int>(delayInSamples);
    // One addition is enough, as the delay is capped at bufferLength - 1: write index 1 and delay
    // 3 in a line of 10 give -2, then 8.
    if (readIndex < 0) readIndex += bufferLength;
}

void CDelay::setDelay_mSec(float ms) noexcept {
    delayMs = ms;
    placeReadIndex();
}

void CDelay::resetDelay() noexcept {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    placeReadIndex();
}

void CDelay::processAudio(const float* in, float* out) noexcept {
    float y = *in;
    if (delayInSamples != 0.0f) {
        const float fraction = delayInSamples - static_cast<float>(static_cast<int>(delayInSamples));
        const int before = readIndex == 0 ? bufferLength - 1 : readIndex - 1;
        // A delay of 2.25 samples mixes 0.75 of the sample two frames back with 0.25 of the one
        // three frames back.
        y = (1.0f - fraction) * buffer[static_cast<std::size_t>(readIndex)] +
            fraction * buffer[static_cast<std::size_t>(before)];
    }
    buffer[static_cast<std::size_t>(writeIndex)] = *in;
    if (++writeIndex >= bufferLength) writeIndex = 0;
    if (++readIndex >= bufferLength) readIndex = 0;
    *out = y * outputGain;
}

Compressor::Compressor(float t, float r, float attackMs, float releaseMs, int sampleRate)
    : threshold(t), ratio(r) {
    detector.init(static_cast<float>(sampleRate), attackMs, releaseMs, false, 2, true);
    delay.init(sampleRate, static_cast<float>(sampleRate));
    delay.setDelay_mSec(0.0f);
    delay.resetDelay();
}

void Compressor::setParameters(float t, float r, float attackMs, float releaseMs) noexcept {
    threshold = t;
    ratio = r;
    detector.setAttackDuration(attackMs);
    detector.setReleaseDuration(releaseMs);
}

float Compressor::Process(float sample, bool limit, float detectorGain) noexcept {
    const float level = detector.detect(sample * detectorGain);
    const float gain = calcCompressorGain(level, threshold, ratio, 1.0f, limit);
    float delayed = 0.0f;
    delay.processAudio(&sample, &delayed);
    return gain * delayed;
}

float Compressor::calcCompressorGain(float detectorDb, float t, float r, float kneeWidth, bool limit) noexcept {
    double slope = limit ? 1.0 : 1.0 - 1.0 / static_cast<double>(r);
    const double d = detectorDb;
    const double low = static_cast<double>(t) - kneeWidth / 2.0;
    const double high = static_cast<double>(t) + kneeWidth / 2.0;
    if (kneeWidth > 0.0f && d > low && d < high) {
        // Lagrange interpolation through (low, 0) and (min(high, 0), slope).
        const double x1 = std::min(high, 0.0);
        // Scales the slope by the level's position in the knee: threshold -20, width 1 and level
        // -19.75 give 0.75 of the full slope, so compression sets in gradually.
        slope = 0.0 * (d - x1) / (low - x1) + slope * (d - low) / (x1 - low);
    }
    // Threshold -20, ratio 4 and level -10 give 0.75 x -10 = -7.5 dB, a factor of about 0.42.
    // Below the threshold a positive slope gives a positive product, and the minimum holds the
    // gain at 1.
    const double gainDb = std::min(slope * (static_cast<double>(t) - d), 0.0);
    return static_cast<float>(std::pow(10.0, gainDb / 20.0));
}
