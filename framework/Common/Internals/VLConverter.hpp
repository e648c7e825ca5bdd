#pragma once

#include "framework/Common/Internals/VLIdentifiers.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVAssetReader;

// Converts one audio file into another: between WAV, AIFF and CAF, from PCM to AAC in
// M4A, and from one compressed file to an M4A file.
//
// The path follows the extensions: compressed to compressed goes through an export
// session, anything to a compressed output through an asset reader and writer, the rest
// through extended audio files. Input and output must be different files. Every path
// writes a temporary file beside the output and renames it onto the output only on
// success, so a failure never harms an existing file. The handler runs exactly once per
// conversion: on the caller's thread for the PCM path and for early failures, later on
// the conversion's own queue or the export's thread. Control thread.
class VLConverter : public std::enable_shared_from_this<VLConverter> {
public:
    using CompletionHandler = std::function<void(std::optional<Error>)>;

    // The domain of the converter's own errors (code 1).
    static constexpr const char* kErrorDomain = VELORA_REVERSE_DOMAIN ".VLConverter.error";

    struct Options {
        std::optional<std::string> format;  // "wav", "aif", "caf", "m4a"; compared as stored
        std::optional<double> sampleRate;
        std::optional<std::uint32_t> bitDepth;
        std::optional<std::uint32_t> channels;
        std::optional<bool> isInterleaved;
        bool eraseFile = true;

        std::uint32_t bitRate() const noexcept { return bitRate_; }
        // Stores the larger of `value` and 64000.
        void setBitRate(std::uint32_t value) noexcept { bitRate_ = value < 64000 ? 64000 : value; }

    private:
        std::uint32_t bitRate_ = 128000;
    };

    static std::shared_ptr<VLConverter> create(std::optional<std::filesystem::path> inputURL,
                                               std::optional<std::filesystem::path> outputURL,
                                               std::optional<Options> options = std::nullopt);
    virtual ~VLConverter() = default;

    std::optional<std::filesystem::path> inputURL;
    std::optional<std::filesystem::path> outputURL;
    std::optional<Options> options;
    std::shared_ptr<AVAssetReader> reader;

    // "wav", "aif", "caf", "m4a".
    static const std::vector<std::string>& outputFormats();
    // The output formats, then "mp3", "snd", "au", "sd2", "aiff", "aifc", "aac", "mp4",
    // "m4v", "mov" and "" (a location without an extension).
    static const std::vector<std::string>& inputFormats();

    // Whether the location's extension, lower-cased, is m4a, mp3, mp4, m4v or mpg.
    static bool isCompressed(const std::filesystem::path& url);

    // Checks the request and runs the path the extensions choose.
    void start(CompletionHandler completionHandler = nullptr);

protected:
    VLConverter() = default;

    // The three paths; each repeats the location checks of start.
    virtual void convertToPCM(CompletionHandler completionHandler);
    virtual void convertAsset(CompletionHandler completionHandler);
    virtual void convertCompressed(CompletionHandler completionHandler);

private:
    // The error of the location checks, if any.
    std::optional<Error> checkLocations() const;
    std::string outputFormat() const;
};
