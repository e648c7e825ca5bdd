#pragma once

// A standard MIDI file read into memory: its name and its header and track
// chunks in file order, with the header's fields and the tracks offered on top.

#include "framework/Common/MIDI/MIDIFile/MIDIFileTrackChunk.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunk.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTempoTrack.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrack.hpp"
#include "framework/Common/MIDI/MIDITimeFormat.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

struct VLMIDIFile {
    using Chunk = std::variant<MIDIFileHeaderChunk, MIDIFileTrackChunk>;

    // Files larger than this are not read.
    static constexpr std::size_t kMaximumFileSize = std::size_t{64} << 20;

    std::string filename;
    std::vector<Chunk> chunks;

    VLMIDIFile() = default;
    // Reads the file at `path`. A file that cannot be read gives no chunks; one
    // larger than `kMaximumFileSize` gives none and a logged error; bytes that
    // form no chunk end the reading. Control thread (file access).
    explicit VLMIDIFile(const std::string& path);
    // The chunks of a file's bytes, under `name`. Any thread.
    static VLMIDIFile fromBytes(std::string name, std::span<const std::uint8_t> bytes);

    // The first header chunk wherever it stands; none without one. Any thread.
    std::optional<MIDIFileHeaderChunk> headerChunk() const;
    // The header's fields; 0 without a header. Any thread.
    int format() const;
    int numberOfTracks() const;
    std::uint16_t timeDivision() const;
    // Bit 15 of the division picks ticks per beat or SMPTE frames; none without a header. Any thread.
    std::optional<MIDITimeFormat> timeFormat() const;
    std::optional<int> ticksPerBeat() const;
    std::optional<int> framesPerSecond() const;
    std::optional<int> ticksPerFrame() const;

    // The track chunks after the leading header chunks, each dividing its event
    // positions by the header's ticks per beat (480 without a header, with SMPTE
    // time or a division of 0); empty when a header chunk follows a track chunk. Any thread.
    std::vector<MIDIFileTrackChunk> trackChunks() const;
    // The track chunks as tracks, less the tempo track of a format-1 file. Any thread.
    std::vector<VLMIDIFileTrack> tracks() const;
    // The first track chunk of a format-1 file when it holds a Set Tempo event. Any thread.
    std::optional<VLMIDIFileTempoTrack> tempoTrack() const;
};
