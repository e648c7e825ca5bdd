#pragma once

#include "platform/avfaudio/CMTime.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A media asset at a file location.
class AVURLAsset {
public:
    explicit AVURLAsset(std::filesystem::path url) : url_(std::move(url)) {}
    const std::filesystem::path& url() const noexcept { return url_; }

private:
    std::filesystem::path url_;
};

// Output file types of an export.
inline constexpr const char* AVFileTypeWAVE = "com.microsoft.waveform-audio";
inline constexpr const char* AVFileTypeAIFF = "public.aiff-audio";
inline constexpr const char* AVFileTypeAppleM4A = "com.apple.m4a-audio";
inline constexpr const char* AVFileTypeCoreAudioFormat = "com.apple.coreaudio-format";

// Presets of an export.
inline constexpr const char* AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline constexpr const char* AVAssetExportPresetAppleM4A = "AVAssetExportPresetAppleM4A";

enum class AVAssetExportSessionStatus : int { unknown = 0, waiting = 1, exporting = 2, completed = 3, failed = 4, cancelled = 5 };

// Copies the audio of an asset, or a time range of it, into a new file of a chosen type.
//
// The pass-through preset keeps the samples as they are (PCM sources keep their sample
// encoding; AAC sources are copied packet by packet); the M4A preset encodes AAC-LC at
// 128 kbit/s. The export writes a temporary file beside the output and renames it onto
// the output only when it has succeeded, so an existing output survives a failure.
// The completion runs once, on a thread of the session's own.
class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
public:
    // A session for the asset and preset; null for an unknown preset or an asset that is
    // no readable audio file, or a preset the asset cannot take. Control thread.
    static std::shared_ptr<AVAssetExportSession> create(const std::shared_ptr<AVURLAsset>& asset,
                                                        const std::string& presetName);

    // Setters before the export starts. Any thread.
    void setOutputURL(std::filesystem::path url);
    void setOutputFileType(std::string fileType);
    void setTimeRange(CMTimeRange range);

    std::optional<std::filesystem::path> outputURL() const;
    std::string outputFileType() const;
    CMTimeRange timeRange() const;
    const std::string& presetName() const noexcept { return preset_; }
    const std::shared_ptr<AVURLAsset>& asset() const noexcept { return asset_; }

    // Starts the export and returns at once; `completion` runs when it ends. A second
    // start does nothing. Any thread.
    void exportAsynchronously(std::function<void()> completion);

    // Asks a running or waiting export to stop; it then ends as cancelled. Any thread.
    void cancelExport();

    AVAssetExportSessionStatus status() const noexcept { return status_.load(); }
    std::optional<Error> error() const;

private:
    AVAssetExportSession(std::shared_ptr<AVURLAsset> asset, std::string preset);
    std::optional<Error> run();

    std::shared_ptr<AVURLAsset> asset_;
    std::string preset_;
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> outputURL_;
    std::string fileType_;
    CMTimeRange timeRange_{};
    bool timeRangeSet_ = false;
    std::optional<Error> error_;
    std::atomic<AVAssetExportSessionStatus> status_{AVAssetExportSessionStatus::unknown};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> started_{false};
};
