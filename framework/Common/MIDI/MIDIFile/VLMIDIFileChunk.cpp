/*
 * Cuts chunks out of raw MIDI-file bytes and reads the header's fields from them. A chunk stores
 * its bytes whole, and type, length and payload are worked out from that one buffer on demand. The
 * spans handed out point into it, so they must not outlive the chunk or a change to its bytes.
 * accept is the gate for new chunks: it checks size, type and length before a typed chunk is
 * built.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunk.hpp"

#include <algorithm>

namespace {

constexpr std::size_t kFramingSize = 8;

// Reads four bytes without a check, so callers make sure of them first. Each byte is widened to
// unsigned 32 bits so that the shift by 24 cannot reach a sign bit.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

} // namespace

std::optional<MIDIFileChunkType> midiFileChunkTypeFrom(std::span<const std::uint8_t> typeData) {
    const std::string text(typeData.begin(), typeData.end());
    if (text == "MTrk") return MIDIFileChunkType::track;
    if (text == "MThd") return MIDIFileChunkType::header;
    return std::nullopt;
}

std::string rawValue(MIDIFileChunkType type) { return type == MIDIFileChunkType::track ? "MTrk" : "MThd"; }

std::span<const std::uint8_t> VLMIDIFileChunk::typeData() const {
    return std::span<const std::uint8_t>(rawData).first(std::min<std::size_t>(4, rawData.size()));
}

std::span<const std::uint8_t> VLMIDIFileChunk::lengthData() const {
    if (rawData.size() <= 4) return {};
    return std::span<const std::uint8_t>(rawData).subspan(4, std::min<std::size_t>(4, rawData.size() - 4));
}

std::span<const std::uint8_t> VLMIDIFileChunk::data() const {
    if (rawData.size() <= kFramingSize) return {};
    return std::span<const std::uint8_t>(rawData).subspan(kFramingSize);
}

// An incomplete length field counts as 0, and isTypeValid is what tells that case from a stated
// length of 0.
std::int64_t VLMIDIFileChunk::length() const {
    auto bytes = lengthData();
    return bytes.size() == 4 ? static_cast<std::int64_t>(bigEndian32(bytes)) : 0;
}

std::optional<MIDIFileChunkType> VLMIDIFileChunk::type() const { return midiFileChunkTypeFrom(typeData()); }

bool VLMIDIFileChunk::isTypeValid() const { return typeData().size() == 4 && lengthData().size() == 4; }

bool VLMIDIFileChunk::isLengthValid() const { return static_cast<std::int64_t>(data().size()) == length(); }

std::optional<VLMIDIFileChunk> VLMIDIFileChunk::accept(std::span<const std::uint8_t> bytes,
                                                       MIDIFileChunkType expected) {
    // This test must come first, since the lines below index the type and length bytes.
    if (bytes.size() < kFramingSize + 1) return std::nullopt;
    // The sum is made in 64 bits: a stated length of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits
    // and pass the size test.
    const std::uint64_t total = std::uint64_t{bigEndian32(bytes.subspan(4))} + kFramingSize;
    if (bytes.size() < total) return std::nullopt;
    if (midiFileChunkTypeFrom(bytes.first(4)) != expected) return std::nullopt;
    VLMIDIFileChunk chunk;
    chunk.rawData.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(total));
    if (chunk.isNotValid()) return std::nullopt;
    return chunk;
}

std::optional<MIDIFileHeaderChunk> MIDIFileHeaderChunk::fromData(std::span<const std::uint8_t> bytes) {
    auto chunk = accept(bytes, MIDIFileChunkType::header);
    if (!chunk) return std::nullopt;
    return MIDIFileHeaderChunk{std::move(*chunk)};
}

namespace {

// Joins two big-endian bytes, so 01 E0 gives 480. The index counts from the start of the chunk,
// which puts the first payload byte at 8.
int field16(const std::vector<std::uint8_t>& raw, std::size_t at) {
    if (raw.size() < at + 2) return 0;
    return (raw[at] << 8) | raw[at + 1];
}

} // namespace

int MIDIFileHeaderChunk::format() const { return field16(rawData, 8); }
int MIDIFileHeaderChunk::numberOfTracks() const { return field16(rawData, 10); }
std::uint16_t MIDIFileHeaderChunk::timeDivision() const { return static_cast<std::uint16_t>(field16(rawData, 12)); }
