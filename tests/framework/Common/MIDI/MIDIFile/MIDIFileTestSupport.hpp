#pragma once

// Shared pieces of the MIDI-file tests: chunk bytes built by hand, and a scratch
// folder of files written by an independent MIDI library.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace midifiletest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes chunk(const std::string& type, const Bytes& payload) {
    Bytes bytes(type.begin(), type.end());
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(size >> shift));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline Bytes header(int format, int tracks, std::uint16_t division) {
    return chunk("MThd", {0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks),
                          static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

inline VLMIDIFile fileOf(const Bytes& bytes) { return VLMIDIFile::fromBytes("test.mid", bytes); }

// A format-0 file at `division` with one track of `payload`.
inline VLMIDIFile singleTrack(const Bytes& payload, std::uint16_t division = 480) {
    return fileOf(joined({header(0, 1, division), chunk("MTrk", payload)}));
}

// A folder below the temporary directory, removed with its contents at the end.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace midifiletest
