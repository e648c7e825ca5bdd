#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Encodes float channels as AAC-LC (128 kbit/s unless told otherwise) into an M4A
// container (brand "M4A ") through FFmpeg. Rates above 48 kHz, and rates AAC does not
// define, are converted to the nearest AAC rate not below them, at most 48 kHz.
struct AacFileWriter {
    static constexpr int kBitRate = 128000;
    static constexpr int kMaxSampleRate = 48000;

    // The rate a source rate is encoded at. Any thread.
    static int encodedSampleRate(double sourceRate);

    // Writes `channels` (equal lengths) at `sampleRate` into `path`, at `bitRate` bits per
    // second (kBitRate when not above 0). Any thread.
    static std::expected<void, std::string> write(const std::filesystem::path& path,
                                                  const std::vector<std::vector<float>>& channels,
                                                  double sampleRate, int bitRate = kBitRate);
};

// Copies the packets of a media file's first audio stream that overlap a time range into
// a new M4A container, without decoding.
struct MediaRemuxer {
    static std::expected<void, std::string> copy(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination,
                                                 double startSeconds, double endSeconds);
};

}  // namespace platform
