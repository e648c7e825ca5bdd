#pragma once

// A chunk of a standard MIDI file: four type characters, a big-endian 32-bit
// payload length and the payload. The header chunk type is declared here too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class MIDIFileChunkType {
    track,  // "MTrk"
    header, // "MThd"
};

// The type the four bytes spell, exactly and case-sensitive; none for others. Any thread.
std::optional<MIDIFileChunkType> midiFileChunkTypeFrom(std::span<const std::uint8_t> typeData);
// "MTrk" or "MThd". Any thread.
std::string rawValue(MIDIFileChunkType type);

struct VLMIDIFileChunk {
    std::vector<std::uint8_t> rawData; // type, length and payload; at least eight bytes

    std::span<const std::uint8_t> typeData() const;   // bytes 0-3
    std::span<const std::uint8_t> lengthData() const; // bytes 4-7
    std::span<const std::uint8_t> data() const;       // bytes 8 to the end
    // The stated payload length. Any thread.
    std::int64_t length() const;
    std::optional<MIDIFileChunkType> type() const;
    bool isTypeValid() const;
    bool isLengthValid() const;
    bool isValid() const { return isTypeValid() && isLengthValid(); }
    bool isNotValid() const { return !isValid(); }
    bool isHeader() const { return type() == MIDIFileChunkType::header; }
    bool isTrack() const { return type() == MIDIFileChunkType::track; }

protected:
    // The chunk of `expected` type at the start of `bytes` (which run to the end
    // of the file); none when fewer than 9 bytes are left, the stated payload
    // runs past the end or the type differs. Any thread.
    static std::optional<VLMIDIFileChunk> accept(std::span<const std::uint8_t> bytes, MIDIFileChunkType expected);
};

struct MIDIFileHeaderChunk : VLMIDIFileChunk {
    // The header chunk at the start of `bytes`. Any thread.
    static std::optional<MIDIFileHeaderChunk> fromData(std::span<const std::uint8_t> bytes);

    // The stored fields; a field beyond a short payload reads 0. Any thread.
    int format() const;
    int numberOfTracks() const;
    std::uint16_t timeDivision() const;
};
