#pragma once

#include <cstdint>

// Plain records with which samples are handed to the sampler core. The node, the Audio Unit and the
// instrument loaders fill them; the core copies what they point to.

// Where a sample sits on the keyboard and how it plays.
struct VLSampleDescriptor {
    std::int32_t noteNumber = 0;        // root MIDI note of the sample
    float noteFrequency = 0.0f;         // frequency at which the sample sounds unshifted, Hz
    std::int32_t minimumNoteNumber = 0; // lowest note mapped by `buildKeyMap`
    std::int32_t maximumNoteNumber = 0; // highest note mapped
    std::int32_t minimumVelocity = -1;  // lowest velocity; negative = unbounded
    std::int32_t maximumVelocity = -1;  // highest velocity; negative = unbounded
    bool isLooping = false;
    float loopStartPoint = 0.0f;        // frame, or fraction of the end point when ≤ 1
    float loopEndPoint = 0.0f;          // frame, fraction when ≤ 1; 0 = the last frame
    float startPoint = 0.0f;            // first frame; 0 = the beginning
    float endPoint = 0.0f;              // last frame; 0 = the last frame of the data
};

// A sample's audio data in memory, borrowed for the call that takes it.
struct VLSampleDataDescriptor {
    VLSampleDescriptor sampleDescriptor;
    float sampleRate = 44100.0f;
    bool isInterleaved = false;         // frames of interleaved channel values, or one block per channel
    std::int32_t channelCount = 1;      // 1 or 2
    std::int32_t sampleCount = 0;       // frames
    const float* data = nullptr;        // channelCount · sampleCount values
};

// A compressed sample file on disk, borrowed for the call that takes it.
struct VLSampleFileDescriptor {
    VLSampleDescriptor sampleDescriptor;
    const char* path = nullptr;         // zero-terminated file-system path
};
