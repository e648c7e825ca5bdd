/*
 * Encodes test samples as a WavPack stream in memory, then writes that stream out as one file. The
 * struct carries the format, the samples and the frame count to announce; the function passes them
 * to the library in the order it needs: open, configure, init, pack, flush, close. The file is
 * opened only after every encoding step has succeeded, so a refused fixture leaves the path
 * untouched.
 */
#pragma once

#include <wavpack/wavpack.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace samplertest {

// What a WavPack fixture holds: interleaved integer samples (or float bit patterns when `isFloat`).
struct WavPackFixture {
    int channels = 1;
    int bitsPerSample = 16;
    int sampleRate = 44100;
    bool isFloat = false;
    std::vector<std::int32_t> samples;
    std::int64_t declaredFrames = -2; // -2: the true count; -1: unknown
};

// Writes `fixture` to `path` with WavPack's own encoder; false when the library refuses it.
inline bool writeWavPack(const std::filesystem::path& path, const WavPackFixture& fixture) {
    std::vector<char> bytes;
    const auto output = [](void* id, void* data, std::int32_t count) -> int {
        auto* out = static_cast<std::vector<char>*>(id);
        out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + count);
        return 1;
    };
    WavpackContext* context = WavpackOpenFileOutput(output, &bytes, nullptr);
    if (context == nullptr) return false;
    WavpackConfig config;
    std::memset(&config, 0, sizeof config);
    config.num_channels = fixture.channels;
    // Mono is marked as front centre (0x4); otherwise the lowest bits are set, so two channels
    // give (1 << 2) - 1 = 3, front left and right.
    config.channel_mask = fixture.channels == 1 ? 0x4 : (1 << fixture.channels) - 1;
    config.sample_rate = fixture.sampleRate;
    config.bits_per_sample = fixture.bitsPerSample;
    // Rounds up to whole bytes: 12 bits take 2, 24 bits take 3.
    config.bytes_per_sample = (fixture.bitsPerSample + 7) / 8;
    if (fixture.isFloat) config.float_norm_exp = 127;
    const std::int64_t frames = static_cast<std::int64_t>(fixture.samples.size()) / fixture.channels;
    const std::int64_t declared = fixture.declaredFrames == -2 ? frames : fixture.declaredFrames;
    bool ok = WavpackSetConfiguration64(context, &config, declared, nullptr) && WavpackPackInit(context);
    // The packer takes a non-const pointer, so it gets a copy of the const fixture's samples.
    std::vector<std::int32_t> samples = fixture.samples;
    if (ok && frames > 0) ok = WavpackPackSamples(context, samples.data(), static_cast<std::uint32_t>(frames));
    if (ok) ok = WavpackFlushSamples(context);
    // Closing comes before the check of `ok`, so the context is released on failure too.
    WavpackCloseFile(context);
    if (!ok) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace samplertest
