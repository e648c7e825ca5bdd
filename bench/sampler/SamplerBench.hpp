#pragma once

// What the sampler benchmarks share: a looped stereo sample of two detuned sines at 48 kHz and its descriptor.

#include "framework/core/Sampler/VLSampleDescriptor.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace samplerbench {

inline constexpr double kRate = 48000.0;
inline constexpr int kSampleFrames = 48000;

// One second of 220 Hz on the left and 221 Hz on the right, planar.
inline std::vector<float> stereoSample() {
    std::vector<float> planar(2 * kSampleFrames);
    for (int i = 0; i < kSampleFrames; ++i) {
        const double t = i / kRate;
        planar[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220.0 * t));
        planar[i + kSampleFrames] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 221.0 * t));
    }
    return planar;
}

// The sample rooted at 220 Hz over the whole keyboard, looped from 0.1 s to 0.9 s.
inline VLSampleDataDescriptor describeStereo(const std::vector<float>& audio) {
    VLSampleDataDescriptor d;
    d.sampleDescriptor.noteNumber = 57;
    d.sampleDescriptor.noteFrequency = 220.0f;
    d.sampleDescriptor.minimumNoteNumber = 0;
    d.sampleDescriptor.maximumNoteNumber = 127;
    d.sampleDescriptor.isLooping = true;
    d.sampleDescriptor.loopStartPoint = 4800.0f;
    d.sampleDescriptor.loopEndPoint = 43200.0f;
    d.sampleRate = static_cast<float>(kRate);
    d.channelCount = 2;
    d.sampleCount = kSampleFrames;
    d.data = audio.data();
    return d;
}

} // namespace samplerbench
