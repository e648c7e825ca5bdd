#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Decodes the first audio stream of a media file (M4A, MP4, MP3, ...) through FFmpeg
// into 32-bit float channels at the stream's own sample rate.
struct MediaDecoder {
    struct Result {
        double sampleRate = 0;
        std::vector<std::vector<float>> channels;  // one array per channel, equal lengths
        std::string codecName;                     // e.g. "aac"
        std::string containerName;                 // FFmpeg's demuxer name
        std::int64_t bitRate = 0;                  // the stream's bit rate when known
        std::int64_t frames() const { return channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].size()); }
    };

    // Decodes the whole file; the error text names the failing step. Any thread.
    static std::expected<Result, std::string> decode(const std::filesystem::path& path);
};

}  // namespace platform
