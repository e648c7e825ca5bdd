#pragma once

#include "tools/sound_bundle/RenderedNote.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundbundle {

// How a sample is stored.
enum class SampleFormat { wav16, wav24, wavPack16, wavPack24 };

int bitsPerSample(SampleFormat format);
bool isWavPack(SampleFormat format);
// ".wav" or ".wv".
std::string fileExtension(SampleFormat format);

// The key and velocity range a sample is meant for, kept in a ".wav" file's instrument chunk.
struct SampleMapping {
    int rootKey = 60;
    int lowKey = 0;
    int highKey = 127;
    int lowVelocity = 0;
    int highVelocity = 127;
};

// The note's values times `gain`, rounded to signed integers of `bits` bits (clipped at full scale).
std::vector<std::int32_t> quantize(const RenderedNote& note, double gain, int bits);

// Writes integer frames as a PCM ".wav" file of `bits` bits with its instrument chunk
// (root key, ranges and, for a looped note, its loop). Throws std::runtime_error on failure.
void writeWav(const std::filesystem::path& path, const RenderedNote& note, const std::vector<std::int32_t>& samples,
              int bits, const SampleMapping& mapping);

// Writes integer frames as a lossless WavPack file of `bits` bits holding a plain RIFF
// header, so any decoder restores the same ".wav". Throws std::runtime_error on failure.
void writeWavPack(const std::filesystem::path& path, const RenderedNote& note,
                  const std::vector<std::int32_t>& samples, int bits);

}  // namespace soundbundle
