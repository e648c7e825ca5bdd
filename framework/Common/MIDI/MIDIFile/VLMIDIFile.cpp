/*
 * Loads a standard MIDI file into a list of header and track chunks and answers every later
 * question from that list. The path constructor checks and reads the file, then passes the bytes
 * to fromBytes, which cuts off one chunk after another. The header accessors search the list again
 * on each call, and the time accessors build on them. trackChunks copies the tracks and stamps
 * them with a tick division; tracks and tempoTrack both start from its result, so the same rules
 * on chunk order reach them.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <variant>

namespace {

constexpr int kFixedTimeDivision = 480;
constexpr std::uint16_t kSMPTEBit = 0x8000;

const MIDIFileTrackChunk* trackOf(const VLMIDIFile::Chunk& chunk) { return std::get_if<MIDIFileTrackChunk>(&chunk); }

} // namespace

VLMIDIFile::VLMIDIFile(const std::string& path) {
    filename = std::filesystem::path(path).filename().string();
    const auto refuse = [&](const std::string& why) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, "MIDI file " + path + " is not read: " + why);
    };
    // The overload taking an error code does not throw, so a path that is missing or cannot be
    // examined ends in the refusal below.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        refuse("it is not a file");
        return;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        refuse(error.message());
        return;
    }
    // The size is tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaximumFileSize) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "MIDI file " + filename + " is " + std::to_string(size) + " bytes long, more than " +
                    std::to_string(kMaximumFileSize) + "; it is not read");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A stream that failed to open is already in a failed state and is refused here too, as is a
    // file that delivers fewer bytes than its size promised.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        refuse("its bytes cannot be read");
        return;
    }
    chunks = fromBytes(filename, bytes).chunks;
    // Chunks are taken back to back from offset 0, so the sum of their sizes is the offset at
    // which parsing stopped.
    std::size_t read = 0;
    for (const auto& chunk : chunks) read += std::visit([](const auto& c) { return c.rawData.size(); }, chunk);
    if (chunks.empty()) refuse("it holds no MIDI chunk");
    else if (read < bytes.size())
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                "MIDI file " + path + ": the bytes from " + std::to_string(read) + " on form no chunk and are not read");
}

VLMIDIFile VLMIDIFile::fromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    VLMIDIFile file;
    file.filename = std::move(name);
    std::size_t offset = 0;
    // Each chunk is offered the whole rest of the input, because its own length field decides
    // where it ends; its stored size then moves the offset to the next one.
    while (offset < bytes.size()) {
        const auto rest = bytes.subspan(offset);
        if (auto header = MIDIFileHeaderChunk::fromData(rest)) {
            offset += header->rawData.size();
            file.chunks.emplace_back(std::move(*header));
        } else if (auto track = MIDIFileTrackChunk::fromData(rest)) {
            offset += track->rawData.size();
            file.chunks.emplace_back(std::move(*track));
        } else {
            break;
        }
    }
    return file;
}

std::optional<MIDIFileHeaderChunk> VLMIDIFile::headerChunk() const {
    for (const auto& chunk : chunks)
        if (auto header = std::get_if<MIDIFileHeaderChunk>(&chunk)) return *header;
    return std::nullopt;
}

int VLMIDIFile::format() const {
    auto header = headerChunk();
    return header ? header->format() : 0;
}

int VLMIDIFile::numberOfTracks() const {
    auto header = headerChunk();
    return header ? header->numberOfTracks() : 0;
}

std::uint16_t VLMIDIFile::timeDivision() const {
    auto header = headerChunk();
    return header ? header->timeDivision() : 0;
}

std::optional<MIDITimeFormat> VLMIDIFile::timeFormat() const {
    // Without a header timeDivision gives 0, which has bit 15 clear and would pass for ticks per
    // beat, so the header is tested first.
    if (!headerChunk()) return std::nullopt;
    return (timeDivision() & kSMPTEBit) ? MIDITimeFormat::framesPerSecond : MIDITimeFormat::ticksPerBeat;
}

std::optional<int> VLMIDIFile::ticksPerBeat() const {
    // An empty optional compares unequal to a value, so a file without a header also leaves here;
    // the two SMPTE accessors below rely on the same.
    if (timeFormat() != MIDITimeFormat::ticksPerBeat) return std::nullopt;
    return timeDivision() & 0x7FFF;
}

std::optional<int> VLMIDIFile::framesPerSecond() const {
    if (timeFormat() != MIDITimeFormat::framesPerSecond) return std::nullopt;
    // With SMPTE time the high byte is the negated frame rate as a signed byte: a division of
    // 0xE728 has 0xE7, which is -25, and gives 25 frames per second. Its low byte 0x28 gives 40
    // ticks per frame.
    return -static_cast<int>(static_cast<std::int8_t>(timeDivision() >> 8));
}

std::optional<int> VLMIDIFile::ticksPerFrame() const {
    if (timeFormat() != MIDITimeFormat::framesPerSecond) return std::nullopt;
    return timeDivision() & 0xFF;
}

std::vector<MIDIFileTrackChunk> VLMIDIFile::trackChunks() const {
    std::size_t first = 0;
    while (first < chunks.size() && std::holds_alternative<MIDIFileHeaderChunk>(chunks[first])) ++first;
    // The fallback also keeps the division above zero, as event positions are divided by it to get
    // beats.
    const int division = ticksPerBeat().value_or(0) > 0 ? *ticksPerBeat() : kFixedTimeDivision;
    std::vector<MIDIFileTrackChunk> result;
    for (std::size_t i = first; i < chunks.size(); ++i) {
        const MIDIFileTrackChunk* track = trackOf(chunks[i]);
        if (!track) return {};
        result.push_back(*track);
        // Only the copy is stamped; the chunk held in the file keeps its own values.
        result.back().timeFormat = MIDITimeFormat::ticksPerBeat;
        result.back().timeDivision = division;
    }
    return result;
}

std::vector<VLMIDIFileTrack> VLMIDIFile::tracks() const {
    auto chunked = trackChunks();
    // The first track chunk of a format-1 file is left out whether or not it holds a Set Tempo
    // event. With three track chunks, index 0 of the result is therefore the second chunk.
    const std::size_t skipped = (headerChunk() && format() == 1 && !chunked.empty()) ? 1 : 0;
    std::vector<VLMIDIFileTrack> result;
    for (std::size_t i = skipped; i < chunked.size(); ++i) result.push_back(VLMIDIFileTrack{std::move(chunked[i])});
    return result;
}

std::optional<VLMIDIFileTempoTrack> VLMIDIFile::tempoTrack() const {
    if (!headerChunk() || format() != 1) return std::nullopt;
    auto chunked = trackChunks();
    if (chunked.empty()) return std::nullopt;
    return VLMIDIFileTempoTrack::fromTrack(VLMIDIFileTrack{std::move(chunked.front())});
}
