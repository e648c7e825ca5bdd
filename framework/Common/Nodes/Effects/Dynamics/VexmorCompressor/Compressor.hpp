#pragma once

#include <vector>

// The compressor of the tube compressor: an envelope detector in decibels, a soft-knee gain
// computer and a look-ahead line. Control thread to construct and set up; render thread to run.

// An envelope follower of a signal's level.
class CEnvelopeDetector {
public:
    // Times in milliseconds; mode 0 rectifies, 1 squares, 2 takes the magnitude of the square's
    // root; `logOutput` reports decibels. Control thread.
    void init(float sampleRate, float attackMs, float releaseMs, bool analogTimeConstant, unsigned int detectMode,
              bool logOutput) noexcept;
    // A coefficient exp(C / (rate x ms x 0.001)), C -0.43533394 for the analog time constant and
    // -2 otherwise; recomputed only when the time changes. Any thread that runs the detector.
    void setAttackDuration(float attackMs) noexcept;
    void setReleaseDuration(float releaseMs) noexcept;
    // e := c (e - value) + value with the attack coefficient while the value exceeds e; results
    // that are not normal floats become 0; e is held to 0...1. Decibels: -96 for e at 0, else
    // 20 log10 e. Render thread.
    float detect(float input) noexcept;

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float sampleRate = 44100.0f;
    float envelope = 0.0f;
    unsigned int detectMode = 0;
    bool analogTimeConstant = false;
    bool logOutput = false;

private:
    float coefficient(float ms) const noexcept;
};

// A delay line with a fractional delay in milliseconds.
class CDelay {
public:
    virtual ~CDelay() = default;
    // A zeroed line of `length` samples at `sampleRate` (the rate that turns milliseconds into
    // samples). Control thread.
    void init(int length, float sampleRate);
    void setDelay_mSec(float ms) noexcept;
    // Zeroes the line and places the read index the delay behind the write index. Control thread.
    void resetDelay() noexcept;
    // y: the input for a delay of 0, else the line interpolated at the delay; the input is
    // written, both indexes move on; out = y x the output gain. Render thread.
    void processAudio(const float* in, float* out) noexcept;

    float delayInSamples = 0.0f;
    float outputGain = 1.0f;
    std::vector<float> buffer;
    int readIndex = 0;
    int writeIndex = 0;
    int bufferLength = 0;
    float delayMs = 0.0f;
    float outputAttenuationDb = 0.0f;
    float samplesPerMillisecond = 44.1f;

private:
    void placeReadIndex() noexcept;
};

class Compressor {
public:
    // The detector (digital time constant, mode 2, decibels) and a one-second look-ahead line
    // at 0 ms. Control thread.
    Compressor(float threshold, float ratio, float attackMs, float releaseMs, int sampleRate);
    // Threshold in dB, ratio, detector times in milliseconds. Render thread.
    void setParameters(float threshold, float ratio, float attackMs, float releaseMs) noexcept;
    // The detector's level of x x detectorGain sets the gain of the delayed x. Render thread.
    float Process(float sample, bool limit, float detectorGain) noexcept;
    // The soft-knee gain: slope 1 - 1/ratio (1 when limiting), within the knee the line through
    // (T - W/2, 0) and (min(T + W/2, 0), slope) at the level; gain dB = slope (T - level), at
    // most 0; returned as a linear factor. Any thread (pure function).
    static float calcCompressorGain(float detectorDb, float threshold, float ratio, float kneeWidth,
                                    bool limit) noexcept;

    CEnvelopeDetector detector;
    CDelay delay;
    float threshold;
    float ratio;
};
