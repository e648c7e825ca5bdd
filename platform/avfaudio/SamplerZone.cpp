/*
 * Reads one audio file into a SamplerZone: its samples as floats, its sample rate, and the key,
 * velocity, tuning and loop data stored with it. loadSamplerZone decodes through libsndfile and
 * takes the library's instrument data first; readInstrumentChunk then opens the file a second time
 * and, for a WAV with an "inst" chunk, its values replace all but the loop. Failures come back as
 * errors naming the file, and no partly filled zone is returned.
 */
#include "platform/avfaudio/SamplerZone.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace {

constexpr const char* kZoneErrorDomain = "NSOSStatusErrorDomain";
constexpr std::int64_t kFileNotReadable = -43; // fnfErr: the file cannot be opened or read

Error zoneError(const std::filesystem::path& url, const std::string& why) {
    return Error::withDescription(kZoneErrorDomain, kFileNotReadable,
                                  "The audio file \"" + url.filename().string() + "\" " + why);
}

// The key and velocity ranges of a WAV file's "inst" chunk.
struct InstrumentChunk {
    std::uint8_t unshiftedNote = 60;
    std::int8_t fineTuneCents = 0;
    std::uint8_t lowKey = 0, highKey = 127, lowVelocity = 0, highVelocity = 127;
};

std::uint32_t littleEndian32(const unsigned char* bytes) {
    // The top byte is widened to unsigned first: as an int, a value of 128 or more shifted by 24
    // would reach the sign bit. Bytes 0, 1, 0, 0 give 256.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Walks the chunks of a RIFF WAVE file for "inst"; none for other files or without one.
std::optional<InstrumentChunk> readInstrumentChunk(const std::filesystem::path& url) {
    std::ifstream in(url, std::ios::binary);
    std::array<unsigned char, 12> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    // Bytes 4 to 7 hold the RIFF size, which is not checked; the walk ends when no full chunk
    // header can be read.
    if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(header.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::array<unsigned char, 8> chunk{};
    while (in.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) {
        const std::uint32_t size = littleEndian32(chunk.data() + 4);
        // Seven bytes are read from the body, so a shorter "inst" chunk is passed over like any
        // other.
        if (std::memcmp(chunk.data(), "inst", 4) == 0 && size >= 7) {
            std::array<unsigned char, 7> body{};
            if (!in.read(reinterpret_cast<char*>(body.data()), body.size())) return std::nullopt;
            InstrumentChunk found;
            found.unshiftedNote = std::min<std::uint8_t>(body[0], 127);
            // The tuning is a signed byte: 0xF6 means -10 cents. The next byte, the chunk's gain,
            // is not used.
            found.fineTuneCents = static_cast<std::int8_t>(body[1]);
            found.lowKey = std::min<std::uint8_t>(body[3], 127);
            found.highKey = std::min<std::uint8_t>(body[4], 127);
            found.lowVelocity = std::min<std::uint8_t>(body[5], 127);
            found.highVelocity = std::min<std::uint8_t>(body[6], 127);
            return found;
        }
        // Chunks are padded to an even size.
        in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
    }
    return std::nullopt;
}

// Closes the file on every way out of loadSamplerZone, the error returns included.
struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

std::expected<SamplerZone, Error> loadSamplerZone(const std::filesystem::path& url) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open(url.c_str(), SFM_READ, &info));
    // No handle exists after a failed open, so the library is asked for its last general error
    // with a null one.
    if (!file) return std::unexpected(zoneError(url, std::string("cannot be read: ") + sf_strerror(nullptr)));
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0)
        return std::unexpected(zoneError(url, "holds no audio"));

    const auto frames = static_cast<std::size_t>(info.frames);
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(frames * channels);
    // This call counts frames, not samples, so its result compares directly with info.frames. A
    // short read is an error, as the rest would play as silence.
    if (sf_readf_float(file.get(), interleaved.data(), info.frames) != info.frames)
        return std::unexpected(zoneError(url, "is shorter than its header says"));

    SamplerZone zone;
    zone.url = url;
    zone.sampleRate = info.samplerate;
    // The first two channels play; a guard sample of 0 ends each.
    zone.left.assign(frames + 1, 0.0f);
    if (channels > 1) zone.right.assign(frames + 1, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        // Interleaved samples lie frame by frame: in a stereo file frame 3 is at indexes 6 and 7.
        // Channels after the second are dropped.
        zone.left[f] = interleaved[f * channels];
        if (channels > 1) zone.right[f] = interleaved[f * channels + 1];
    }

    SF_INSTRUMENT instrument{};
    if (sf_command(file.get(), SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
        // The library's fields are wider than a MIDI value, so they are clamped before being
        // narrowed.
        zone.rootKey = static_cast<std::uint8_t>(std::clamp<int>(instrument.basenote, 0, 127));
        zone.detuneCents = instrument.detune;
        zone.lowKey = static_cast<std::uint8_t>(std::clamp<int>(instrument.key_lo, 0, 127));
        zone.highKey = static_cast<std::uint8_t>(std::clamp<int>(instrument.key_hi, 0, 127));
        zone.lowVelocity = static_cast<std::uint8_t>(std::clamp<int>(instrument.velocity_lo, 0, 127));
        zone.highVelocity = static_cast<std::uint8_t>(std::clamp<int>(instrument.velocity_hi, 0, 127));
        if (zone.highKey == 0 && zone.lowKey == 0) zone.highKey = 127;          // no ranges given
        if (zone.highVelocity == 0 && zone.lowVelocity == 0) zone.highVelocity = 127;
        // Only the first loop is used, whatever its mode, as long as it has one.
        if (instrument.loop_count > 0 && instrument.loops[0].mode != SF_LOOP_NONE) {
            zone.loops = true;
            zone.loopStart = instrument.loops[0].start;
            zone.loopEnd = instrument.loops[0].end;
            // A loop must satisfy start < end <= frames: in a file of 1000 frames, 0 to 1000
            // passes and 500 to 500 does not. A bad loop fails the whole file instead of being
            // ignored.
            if (zone.loopStart >= zone.loopEnd || zone.loopEnd > zone.frames())
                return std::unexpected(zoneError(url, "has a loop outside its frames"));
        }
    }
    // Must come after the library's values, because the chunk's ranges are taken as they stand and
    // have the last word. The loop found above stays.
    if (const auto chunk = readInstrumentChunk(url)) {
        zone.rootKey = chunk->unshiftedNote;
        zone.detuneCents = chunk->fineTuneCents;
        zone.lowKey = chunk->lowKey;
        zone.highKey = chunk->highKey;
        zone.lowVelocity = chunk->lowVelocity;
        zone.highVelocity = chunk->highVelocity;
    }
    return zone;
}

} // namespace platform
