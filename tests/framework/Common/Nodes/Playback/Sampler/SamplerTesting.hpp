#pragma once

#include "framework/core/Sampler/VLSampleDescriptor.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace samplertest {

constexpr double kRate = 44100.0;

// A mono sample of `frames` frames holding `level` (a constant sample makes output independent of phase).
inline std::vector<float> constantSample(int frames, float level) { return std::vector<float>(frames, level); }

// A mono sine of `hz` at 44100 Hz.
inline std::vector<float> sineSample(int frames, double hz, float level = 0.5f) {
    std::vector<float> data(frames);
    for (int i = 0; i < frames; ++i)
        data[i] = level * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
    return data;
}

// A descriptor of mono `data` rooted at `root` over the whole keyboard, looped over most of it.
inline VLSampleDataDescriptor describeMono(const std::vector<float>& data, int root = 69, bool looping = true) {
    VLSampleDataDescriptor d;
    d.sampleDescriptor.noteNumber = root;
    d.sampleDescriptor.noteFrequency = static_cast<float>(440.0 * std::pow(2.0, (root - 69) / 12.0));
    d.sampleDescriptor.minimumNoteNumber = 0;
    d.sampleDescriptor.maximumNoteNumber = 127;
    d.sampleDescriptor.isLooping = looping;
    d.sampleDescriptor.loopStartPoint = 100.0f;
    d.sampleDescriptor.loopEndPoint = static_cast<float>(data.size() - 100);
    d.sampleRate = static_cast<float>(kRate);
    d.channelCount = 1;
    d.sampleCount = static_cast<int>(data.size());
    d.data = data.data();
    return d;
}

// The frequency of the strongest component of `x` near `guess` (±20 %), by a fine scan of the spectrum.
inline double strongestFrequencyNear(const std::vector<float>& x, double rate, double guess) {
    double bestHz = 0.0, bestPower = -1.0;
    for (double hz = guess * 0.8; hz <= guess * 1.2; hz += guess * 0.0005) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
            re += x[i] * std::cos(phase);
            im += x[i] * std::sin(phase);
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

} // namespace samplertest
