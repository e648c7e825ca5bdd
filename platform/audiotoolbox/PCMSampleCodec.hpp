#pragma once

#include "platform/audiotoolbox/ExtAudioFile.hpp"

#include <cstdint>
#include <optional>

// Packs and unpacks linear PCM samples of a stream description to and from interleaved
// 32-bit floats: float 32, signed 8 to 32-bit or unsigned 8-bit integers of either byte
// order, interleaved in one buffer or one buffer per channel. Integers scale by
// 2^(bits-1) (a sample k of b bits is k / 2^(b-1)) and round and clip when packed, so an
// integer round trip is exact. Any thread; no allocation.
namespace platform::pcm {

// Whether the description is linear PCM of a supported layout with 1 to 64 channels and
// a rate from 1 Hz to 1 MHz, its byte counts matching its bits and channels.
bool isSupported(const AudioStreamBasicDescription& format) noexcept;

// The frames the buffers of `list` hold in `format`; none when the list does not fit the
// format (buffer count, channels per buffer, missing memory).
std::optional<std::uint32_t> frameCapacity(const AudioStreamBasicDescription& format,
                                           const AudioBufferList& list) noexcept;

// Packs `frames` interleaved float frames into `list` starting at frame `offset`.
void encode(const AudioStreamBasicDescription& format, const float* samples, std::uint32_t frames,
            const AudioBufferList& list, std::uint32_t offset) noexcept;

// Unpacks the first `frames` frames of `list` into interleaved floats.
void decode(const AudioStreamBasicDescription& format, const AudioBufferList& list, std::uint32_t frames,
            float* samples) noexcept;

// Sets every buffer's byte size to hold `frames` frames.
void setByteSizes(const AudioStreamBasicDescription& format, AudioBufferList& list, std::uint32_t frames) noexcept;

}  // namespace platform::pcm
