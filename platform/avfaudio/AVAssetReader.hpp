#pragma once

#include "platform/avfaudio/AVAssetExportSession.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A block of decoded audio handed from a reader's output to a writer's input: float
// channels of equal length at a sample rate.
struct CMSampleBuffer {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;
    std::int64_t frames() const noexcept {
        return channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].size());
    }
};

inline constexpr const char* AVMediaTypeAudio = "soun";

// The audio track of an asset: the first audio stream of its file.
struct AVAssetTrack {
    std::shared_ptr<AVURLAsset> asset;
    std::string mediaType = AVMediaTypeAudio;
};

// The audio tracks of an asset: one for a file with an audio stream that the readers
// here can decode, none otherwise. Control thread.
std::vector<AVAssetTrack> audioTracks(const std::shared_ptr<AVURLAsset>& asset);

enum class AVAssetReaderStatus : int { unknown = 0, reading = 1, completed = 2, failed = 3, cancelled = 4 };

class AVAssetReader;

// Reads the native samples of one track in blocks of up to kFramesPerBuffer frames.
class AVAssetReaderTrackOutput {
public:
    static constexpr std::int64_t kFramesPerBuffer = 4096;

    // An output of `track`; `outputSettings` must be absent (native samples). Any thread.
    explicit AVAssetReaderTrackOutput(AVAssetTrack track) : track_(std::move(track)) {}

    const AVAssetTrack& track() const noexcept { return track_; }

    // The next block, or null at the end (the reader then completes), after a failure or
    // a cancellation, or before the reader started. Any thread, one at a time.
    std::shared_ptr<CMSampleBuffer> copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetTrack track_;
    std::weak_ptr<AVAssetReader> reader_;
};

// Decodes an asset's audio for the outputs added to it. PCM files go through
// libsndfile, compressed ones through FFmpeg.
class AVAssetReader : public std::enable_shared_from_this<AVAssetReader> {
public:
    // A reader of `asset`; an error (domain NSOSStatusErrorDomain, 'typ?') for a file no
    // reader here opens. Control thread.
    static std::expected<std::shared_ptr<AVAssetReader>, Error> create(const std::shared_ptr<AVURLAsset>& asset);

    // Whether the output can be added: before reading starts, one output of this asset.
    bool canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);

    // Decodes the track; false, with status failed and an error, when it cannot.
    bool startReading();

    // Stops handing out blocks; the status becomes cancelled. Any thread.
    void cancelReading();

    AVAssetReaderStatus status() const noexcept { return status_.load(); }
    std::optional<Error> error() const;
    const std::shared_ptr<AVURLAsset>& asset() const noexcept { return asset_; }

private:
    friend class AVAssetReaderTrackOutput;
    explicit AVAssetReader(std::shared_ptr<AVURLAsset> asset) : asset_(std::move(asset)) {}
    std::shared_ptr<CMSampleBuffer> next();

    std::shared_ptr<AVURLAsset> asset_;
    std::shared_ptr<AVAssetReaderTrackOutput> output_;
    mutable std::mutex mutex_;
    std::optional<Error> error_;
    double sampleRate_ = 0;
    std::vector<std::vector<float>> samples_;
    std::int64_t position_ = 0;
    std::atomic<AVAssetReaderStatus> status_{AVAssetReaderStatus::unknown};
};
