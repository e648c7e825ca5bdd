/*
 * Converts linear PCM between an `AudioBufferList` and interleaved floats, keeping no state of its
 * own. `isSupported` comes first: the other functions divide by `mBytesPerFrame` and shift by the
 * bit depth without testing them again. `frameCapacity` then checks the list against the format
 * and gives the frame count that bounds `encode` and `decode`, which take their counts as given.
 * Both have a short path for two interleaved layouts and otherwise go sample by sample through
 * `sampleAddress` with `pack` or `unpack`.
 */
#include "platform/audiotoolbox/PCMSampleCodec.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::pcm {
namespace {

bool nonInterleaved(const AudioStreamBasicDescription& f) noexcept {
    return (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
}

std::uint32_t bytesPerSample(const AudioStreamBasicDescription& f) noexcept { return f.mBitsPerChannel / 8; }

// One sample of `bytes` bytes at `p` as a float.
float unpack(const AudioStreamBasicDescription& f, const std::uint8_t* p) noexcept {
    const std::uint32_t bytes = bytesPerSample(f);
    if (f.mFormatFlags & kAudioFormatFlagIsFloat) {
        float v;
        // Four bytes is the only float width `isSupported` admits.
        std::memcpy(&v, p, 4);
        if (f.mFormatFlags & kAudioFormatFlagIsBigEndian) {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            u = __builtin_bswap32(u);
            std::memcpy(&v, &u, 4);
        }
        return v;
    }
    const bool big = (f.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
    std::uint32_t u = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // Takes the most significant byte first in either order: for the little-endian bytes 34 12
        // (hex), `i` = 0 reads p[1] and `i` = 1 reads p[0], giving 0x1234.
        const std::uint32_t byte = p[big ? i : bytes - 1 - i];
        u = (u << 8) | byte;
    }
    const std::uint32_t bits = bytes * 8;
    std::int64_t k;
    if (f.mFormatFlags & kAudioFormatFlagIsSignedInteger) {
        k = static_cast<std::int64_t>(u);
        // Extends the sign by hand, as 24 bits has no integer type of its own: 0x800000 is
        // 8388608, and less 2^24 it is -8388608, which scales to -1.0. The subtrahend is 64-bit
        // because 2^32 does not fit in 32 bits.
        if (u & (1u << (bits - 1))) k -= (std::int64_t{1} << bits);
    } else {
        // Unsigned samples are centred on half their range: with 8 bits, 128 gives 0 and 0 gives
        // -128, which scales to -1.0.
        k = static_cast<std::int64_t>(u) - (std::int64_t{1} << (bits - 1));
    }
    // A double holds a 32-bit `k` exactly, so the only rounding is the last step to float.
    return static_cast<float>(static_cast<double>(k) / static_cast<double>(std::int64_t{1} << (bits - 1)));
}

// The inverse of `unpack`: builds the sample's bit pattern in `u`, then writes its low `bytes`
// bytes in the format's order. Float samples keep their bits, NaN and infinity included.
void pack(const AudioStreamBasicDescription& f, float value, std::uint8_t* p) noexcept {
    const std::uint32_t bytes = bytesPerSample(f);
    const bool big = (f.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
    std::uint32_t u;
    if (f.mFormatFlags & kAudioFormatFlagIsFloat) {
        std::memcpy(&u, &value, 4);
    } else {
        const std::uint32_t bits = bytes * 8;
        const double scale = static_cast<double>(std::int64_t{1} << (bits - 1));
        // NaN has no integer value to convert to, so it becomes silence, and so does infinity.
        const double v = std::isfinite(value) ? static_cast<double>(value) : 0.0;
        // The positive end is one step shorter: with 16 bits, 1.0 scales to 32768 and clips to
        // 32767, while -1.0 gives -32768 unclipped.
        const auto k = static_cast<std::int64_t>(std::clamp(std::nearbyint(v * scale), -scale, scale - 1));
        if (f.mFormatFlags & kAudioFormatFlagIsSignedInteger)
            u = static_cast<std::uint32_t>(k);
        else
            u = static_cast<std::uint32_t>(k + static_cast<std::int64_t>(scale));
    }
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<std::uint8_t>(u >> (8 * i));
        p[big ? bytes - 1 - i : i] = byte;
    }
}

// In separate buffers a frame is one sample wide. Interleaved, the channel is a further step
// inside the frame: with 24-bit stereo, frame 10, channel 1 lies at 10 * 6 + 3 = byte 63. The
// products are widened to `size_t` first so they cannot wrap at 32 bits.
std::uint8_t* sampleAddress(const AudioStreamBasicDescription& f, const AudioBufferList& list, std::uint32_t frame,
                            std::uint32_t channel) noexcept {
    if (nonInterleaved(f))
        return static_cast<std::uint8_t*>(list.mBuffers[channel].mData) + std::size_t{frame} * bytesPerSample(f);
    return static_cast<std::uint8_t*>(list.mBuffers[0].mData) + std::size_t{frame} * f.mBytesPerFrame +
           std::size_t{channel} * bytesPerSample(f);
}

// Interleaved 16-bit signed samples, the common case, without the general per-sample steps.
bool isInterleavedInt16(const AudioStreamBasicDescription& f) noexcept {
    return !nonInterleaved(f) && f.mBitsPerChannel == 16 && !(f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           (f.mFormatFlags & kAudioFormatFlagIsSignedInteger);
}

// Big-endian floats are left out because the plain copy this allows cannot swap bytes.
bool isInterleavedNativeFloat(const AudioStreamBasicDescription& f) noexcept {
    return !nonInterleaved(f) && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           !(f.mFormatFlags & kAudioFormatFlagIsBigEndian);
}

}  // namespace

bool isSupported(const AudioStreamBasicDescription& f) noexcept {
    if (f.mFormatID != kAudioFormatLinearPCMID) return false;
    if (f.mChannelsPerFrame == 0 || f.mChannelsPerFrame > 64) return false;
    // NaN compares false with both bounds, so it needs the `isfinite` test.
    if (!std::isfinite(f.mSampleRate) || f.mSampleRate < 1 || f.mSampleRate > 1e6) return false;
    const bool isFloat = (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0;
    const std::uint32_t bits = f.mBitsPerChannel;
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
    if (f.mFramesPerPacket != 1) return false;
    // The bytes of one frame in one buffer: 24-bit stereo takes 6 interleaved and 3 in separate
    // buffers. The final comparison thus refuses padded samples, such as 24 bits stored in 4
    // bytes.
    const std::uint32_t frameBytes = nonInterleaved(f) ? bits / 8 : bits / 8 * f.mChannelsPerFrame;
    if (nonInterleaved(f) && f.mChannelsPerFrame > AudioBufferList::kMaxBuffers) return false;
    return f.mBytesPerFrame == frameBytes && f.mBytesPerPacket == frameBytes;
}

std::optional<std::uint32_t> frameCapacity(const AudioStreamBasicDescription& f, const AudioBufferList& list) noexcept {
    const std::uint32_t buffers = nonInterleaved(f) ? f.mChannelsPerFrame : 1;
    if (list.mNumberBuffers != buffers) return std::nullopt;
    std::uint32_t frames = UINT32_MAX;
    for (std::uint32_t i = 0; i < buffers; ++i) {
        const AudioBuffer& b = list.mBuffers[i];
        if (!b.mData) return std::nullopt;
        if (b.mNumberChannels != (nonInterleaved(f) ? 1 : f.mChannelsPerFrame)) return std::nullopt;
        // The smallest buffer decides, and a partial frame at its end is not counted: separate
        // float buffers of 4096 and 2050 bytes hold 1024 and 512 frames, so the answer is 512.
        frames = std::min(frames, b.mDataByteSize / f.mBytesPerFrame);
    }
    return frames;
}

void encode(const AudioStreamBasicDescription& f, const float* samples, std::uint32_t frames,
            const AudioBufferList& list, std::uint32_t offset) noexcept {
    const std::uint32_t channels = f.mChannelsPerFrame;
    const std::size_t count = std::size_t{frames} * channels;
    if (isInterleavedNativeFloat(f)) {
        std::memcpy(sampleAddress(f, list, offset, 0), samples, count * sizeof(float));
        return;
    }
    if (isInterleavedInt16(f)) {
        const bool big = (f.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
        auto* out = reinterpret_cast<std::uint16_t*>(sampleAddress(f, list, offset, 0));
        for (std::size_t i = 0; i < count; ++i) {
            // Scaling by a power of two loses no precision, so this gives the same integers as
            // `pack`; keep the two in step. A huge sample may overflow to infinity here and is
            // clipped in the next step.
            const float v = std::isfinite(samples[i]) ? samples[i] * 32768.0f : 0.0f;
            const auto k = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0f, 32767.0f));
            std::uint16_t u = static_cast<std::uint16_t>(k);
            std::uint16_t stored = big ? __builtin_bswap16(u) : u;
            // Copied bytewise because a direct `uint16_t` store would need an aligned buffer.
            std::memcpy(out + i, &stored, 2);
        }
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            pack(f, samples[std::size_t{i} * channels + c], sampleAddress(f, list, offset + i, c));
}

void decode(const AudioStreamBasicDescription& f, const AudioBufferList& list, std::uint32_t frames,
            float* samples) noexcept {
    const std::uint32_t channels = f.mChannelsPerFrame;
    const std::size_t count = std::size_t{frames} * channels;
    if (isInterleavedNativeFloat(f)) {
        std::memcpy(samples, sampleAddress(f, list, 0, 0), count * sizeof(float));
        return;
    }
    if (isInterleavedInt16(f)) {
        const bool big = (f.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
        const auto* in = reinterpret_cast<const std::uint16_t*>(sampleAddress(f, list, 0, 0));
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t u;
            std::memcpy(&u, in + i, 2);
            if (big) u = __builtin_bswap16(u);
            // 1/32768 is exact in a float, so the product equals the division in `unpack`.
            samples[i] = static_cast<float>(static_cast<std::int16_t>(u)) * (1.0f / 32768.0f);
        }
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[std::size_t{i} * channels + c] = unpack(f, sampleAddress(f, list, i, c));
}

void setByteSizes(const AudioStreamBasicDescription& f, AudioBufferList& list, std::uint32_t frames) noexcept {
    // `mBytesPerFrame` is already per buffer: 512 frames of 16-bit stereo give 2048 bytes
    // interleaved, or 1024 in each of two buffers.
    for (std::uint32_t i = 0; i < list.mNumberBuffers; ++i) list.mBuffers[i].mDataByteSize = frames * f.mBytesPerFrame;
}

}  // namespace platform::pcm
