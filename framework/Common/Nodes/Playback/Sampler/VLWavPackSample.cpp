/*
 * Turns a WavPack file into one block of interleaved floats in a single pass. The file is opened,
 * its channel count, length and bit depth are checked, and only then are buffers sized from those
 * numbers. Frames are unpacked piecewise into 32-bit integers and converted at the end, by scaling
 * or by copying the float bits. A failure before any frame is decoded gives no sample, while a
 * file that breaks off later is logged and returned at its full length.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLWavPackSample.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/SoundFile.hpp"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// Closes the context on every return path; `unique_ptr` does not call it for a null pointer, so a
// failed open closes nothing.
struct ContextCloser {
    void operator()(WavpackContext* context) const noexcept { WavpackCloseFile(context); }
};

// Only logs: the caller decides whether to give up. It also reports short files and replaced float
// values, after which the sample is still returned.
void refuse(const char* path, const std::string& reason) {
    VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
            "Wavpack error loading " + std::string(path) + ": " + reason);
}

} // namespace

std::optional<VLWavPackSample> VLWavPackSample::decode(const char* path) {
    if (path == nullptr) return std::nullopt;
    char error[128] = {};
    // The two-channel flag makes the library deliver at most two channels of a multichannel file,
    // which is why the reduced count is used below for everything but the unpack block.
    std::unique_ptr<WavpackContext, ContextCloser> context(WavpackOpenFileInput(path, error, OPEN_2CH_MAX, 0));
    if (!context) {
        std::printf("Wavpack error loading %s: %s\n", path, error);
        std::fflush(stdout);
        return std::nullopt;
    }
    WavpackContext* const wpc = context.get();
    const std::int64_t frames = WavpackGetNumSamples64(wpc);
    const int channels = WavpackGetReducedChannels(wpc);
    const int bits = WavpackGetBitsPerSample(wpc);
    const bool isFloat = (WavpackGetMode(wpc) & MODE_FLOAT) != 0;
    if (channels < 1 || channels > 2) {
        refuse(path, "the file has " + std::to_string(channels) + " channels");
        return std::nullopt;
    }
    // An unknown length comes back as -1 and is caught here too. Dividing the limit avoids
    // overflow in the test: stereo may have at most 1073741823 frames. The narrowing casts of
    // `frames` further down rely on this bound.
    if (frames <= 0 || frames > std::numeric_limits<std::int32_t>::max() / channels) {
        refuse(path, "the file's length is unknown, zero or too large");
        return std::nullopt;
    }
    // Float files skip this test because their bit depth is not used; for integers it keeps the
    // scale exponent between 0 and -31.
    if (!isFloat && (bits < 1 || bits > 32)) {
        refuse(path, "the file has " + std::to_string(bits) + " bits per sample");
        return std::nullopt;
    }

    const auto values = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::vector<std::int32_t> raw(values, 0);
    // The library clears and fills a block of the file's full channel count, even when it delivers only the
    // reduced channels: unpack through a block of that size and keep the reduced frames.
    const int fileChannels = std::max(WavpackGetNumChannels(wpc), channels);
    constexpr std::uint32_t kBlockFrames = 4096;
    std::vector<std::int32_t> block(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(fileChannels));
    std::uint32_t unpacked = 0;
    while (unpacked < static_cast<std::uint32_t>(frames)) {
        // The last request is shortened to what remains: 10000 frames are asked for as 4096, 4096
        // and 1808.
        const std::uint32_t wanted = std::min(kBlockFrames, static_cast<std::uint32_t>(frames) - unpacked);
        const std::uint32_t got = std::min(WavpackUnpackSamples(wpc, block.data(), wanted), wanted);
        // Without this exit a damaged or truncated file would keep the loop running forever, as
        // `unpacked` would no longer grow.
        if (got == 0) break;
        // The delivered frames lie packed at the start of the block, so a full stereo pass copies
        // 8192 values even if the block has room for six channels.
        std::copy_n(block.data(), static_cast<std::size_t>(got) * channels,
                    raw.data() + static_cast<std::size_t>(unpacked) * channels);
        unpacked += got;
    }
    if (unpacked == 0) {
        refuse(path, "no frame could be decoded");
        return std::nullopt;
    }
    if (unpacked < static_cast<std::uint32_t>(frames)) {
        refuse(path, "only " + std::to_string(unpacked) + " of " + std::to_string(frames) +
                         " frames could be decoded; the rest is silent");
    }

    VLWavPackSample sample;
    sample.sampleRate = static_cast<float>(WavpackGetSampleRate(wpc));
    sample.channelCount = channels;
    sample.frameCount = static_cast<std::int32_t>(frames);
    // New elements are zero, and the conversions stop at `filled`, so frames that were not decoded
    // stay silent.
    sample.samples.resize(values);
    const std::size_t filled = static_cast<std::size_t>(unpacked) * static_cast<std::size_t>(channels);
    if (isFloat) {
        // For float files the integers hold the bit patterns of floats; copying bytes keeps them,
        // where a numeric cast would change them.
        std::memcpy(sample.samples.data(), raw.data(), filled * sizeof(float));
        // As for other sound files: float values that are not finite, or beyond 120 dB over
        // full scale, are damage and load as silence.
        std::size_t replaced = 0;
        // The comparison is negated so that NaN, for which every comparison is false, is replaced
        // as well.
        for (std::size_t i = 0; i < filled; ++i)
            if (!(std::fabs(sample.samples[i]) <= platform::SoundFile::kLargestFloatSample)) {
                sample.samples[i] = 0.0f;
                ++replaced;
            }
        if (replaced > 0)
            refuse(path, std::to_string(replaced) + " samples are not finite or beyond +-1e6; they load as 0");
    } else {
        // Full scale maps to -1: with 16 bits the scale is 1/32768, so -32768 becomes -1.0 and
        // 32767 about 0.99997.
        const float scale = std::ldexp(1.0f, -(bits - 1));
        for (std::size_t i = 0; i < filled; ++i) sample.samples[i] = static_cast<float>(raw[i]) * scale;
    }
    return sample;
}
