#pragma once

#include "platform/avfaudio/AVAssetReader.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <functional>

inline constexpr const char* AVEncoderBitRateStrategyKey = "AVEncoderBitRateStrategyKey";
inline constexpr const char* AVAudioBitRateStrategy_Constant = "AVAudioBitRateStrategy_Constant";

enum class AVAssetWriterStatus : int { unknown = 0, writing = 1, completed = 2, failed = 3, cancelled = 4 };

class AVAssetWriter;

// The audio input of a writer: takes sample buffers and converts them (channels, rate)
// to the output settings. Linear PCM settings ('lpcm') with a bit depth of 8, 16, 24 or
// 32 (float at 32 when asked), or AAC ('aac ') with a rate up to 48 kHz and a bit rate.
class AVAssetWriterInput : public std::enable_shared_from_this<AVAssetWriterInput> {
public:
    // An input for `mediaType` (AVMediaTypeAudio) with `outputSettings`. Any thread.
    static std::shared_ptr<AVAssetWriterInput> create(std::string mediaType, AVAudioSettings outputSettings);

    const AVAudioSettings& outputSettings() const noexcept { return settings_; }

    // True while the writer writes and the input is not finished. Any thread.
    bool isReadyForMoreMediaData() const noexcept;

    // Takes a block; false when the writer is not writing, the input is finished or the
    // block is empty or of another channel count than the first. Any thread.
    bool append(const std::shared_ptr<CMSampleBuffer>& buffer);

    // No more blocks come. Any thread.
    void markAsFinished();

    // Runs `block` on `queue` while the input is ready and not finished: after each run,
    // when the input is still ready and unfinished, the block is queued again. The
    // input keeps the queue until then. Any thread.
    void requestMediaDataWhenReady(std::shared_ptr<DispatchQueue> queue, std::function<void()> block);

private:
    friend class AVAssetWriter;
    AVAssetWriterInput(std::string mediaType, AVAudioSettings settings)
        : mediaType_(std::move(mediaType)), settings_(std::move(settings)) {}
    void schedule();

    std::string mediaType_;
    AVAudioSettings settings_;
    std::weak_ptr<AVAssetWriter> writer_;
    mutable std::mutex mutex_;
    std::vector<std::vector<float>> samples_;
    double sourceRate_ = 0;
    std::atomic<bool> finished_{false};
    std::shared_ptr<DispatchQueue> queue_;
    std::function<void()> request_;
};

// Writes the audio appended to its input into a file of a chosen type (WAVE, AIFF, CAF
// through libsndfile; Apple M4A through the AAC writer). The file is written at
// `finishWriting` into a temporary file beside the output and renamed onto it on
// success, so a failure or cancellation leaves an existing file as it was.
class AVAssetWriter : public std::enable_shared_from_this<AVAssetWriter> {
public:
    // A writer of `fileType` at `url`; an error ('typ?') for another type. Control thread.
    static std::expected<std::shared_ptr<AVAssetWriter>, Error> create(std::filesystem::path url, std::string fileType);

    bool canAddInput(const std::shared_ptr<AVAssetWriterInput>& input) const;
    void addInput(const std::shared_ptr<AVAssetWriterInput>& input);

    // False, with status failed and an error, without an input or with settings the file
    // type cannot hold.
    bool startWriting();
    void startSession(CMTime sourceTime);

    // Converts and writes what was appended, then runs `completion` on a queue of the
    // writer's own (status completed or failed). Any thread.
    void finishWriting(std::function<void()> completion);

    // Drops what was appended; nothing is written. Any thread.
    void cancelWriting();

    AVAssetWriterStatus status() const noexcept { return status_.load(); }
    std::optional<Error> error() const;
    const std::filesystem::path& outputURL() const noexcept { return url_; }
    const std::string& outputFileType() const noexcept { return fileType_; }

private:
    friend class AVAssetWriterInput;
    AVAssetWriter(std::filesystem::path url, std::string fileType) : url_(std::move(url)), fileType_(std::move(fileType)) {}
    std::optional<Error> write();
    void fail(Error error);

    std::filesystem::path url_;
    std::string fileType_;
    std::shared_ptr<AVAssetWriterInput> input_;
    mutable std::mutex mutex_;
    std::optional<Error> error_;
    std::atomic<AVAssetWriterStatus> status_{AVAssetWriterStatus::unknown};
    std::shared_ptr<DispatchQueue> completionQueue_;
};
