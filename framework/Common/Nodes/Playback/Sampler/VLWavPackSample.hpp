#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A WavPack file decoded into interleaved 32-bit floats, at most two channels: integer samples scaled by
// 2^(bits − 1), floating-point samples taken bit for bit.
struct VLWavPackSample {
    float sampleRate = 0.0f;
    std::int32_t channelCount = 0;
    std::int32_t frameCount = 0;
    std::vector<float> samples; // channelCount · frameCount values, frame after frame

    // Decodes the file at `path`. A file WavPack cannot open is reported on standard output; a file of
    // unknown, zero or too large a length (frames × channels past the 32-bit count) or without channels is
    // refused with a logged error; frames the library does not deliver are silent. Control thread.
    static std::optional<VLWavPackSample> decode(const char* path);
};
