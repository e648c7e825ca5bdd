/*
 * Collects appended audio in memory and writes it to a file when writing finishes. The input
 * gathers float samples per channel, either from direct `append` calls or from a request block
 * that is queued again while the input is ready. `startWriting` checks the output settings against
 * the file type, and `finishWriting` closes the input and runs `write` on a completion queue.
 * `write` maps channels, resamples, encodes to a temporary file and renames it into place. The
 * input and the writer each have a mutex for their own data, and the writer's atomic status
 * decides which calls take effect.
 */
#include "platform/avfaudio/AVAssetWriter.hpp"

#include "platform/avfaudio/AacFileWriter.hpp"
#include "platform/avfaudio/SoundFile.hpp"
#include "platform/foundation/Resampler.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <unistd.h>

namespace {

constexpr OSStatus kUnsupportedFileType = 0x7479703F;    // 'typ?'
constexpr OSStatus kUnsupportedDataFormat = 0x666D743F;  // 'fmt?'
constexpr OSStatus kUnspecified = 0x7768743F;            // 'wht?'

struct Target {
    std::optional<platform::SoundFile::Container> container;  // none: M4A
};

// Two levels of absence: no `Target` means an unknown type, while a `Target` without a container
// means M4A.
std::optional<Target> targetFor(const std::string& fileType) {
    using C = platform::SoundFile::Container;
    if (fileType == AVFileTypeWAVE) return Target{C::wav};
    if (fileType == AVFileTypeAIFF) return Target{C::aiff};
    if (fileType == AVFileTypeCoreAudioFormat) return Target{C::caf};
    if (fileType == AVFileTypeAppleM4A) return Target{std::nullopt};
    return std::nullopt;
}

std::optional<platform::SoundFile::Encoding> pcmEncoding(const AVAudioSettings& s, platform::SoundFile::Container c) {
    using E = platform::SoundFile::Encoding;
    // Missing keys mean 16-bit integer. A float setting without a bit depth therefore asks for
    // 16-bit float, which has no encoding here and is refused.
    const int bits = static_cast<int>(audioSettingNumber(s, AVLinearPCMBitDepthKey).value_or(16));
    const bool isFloat = audioSettingFlag(s, AVLinearPCMIsFloatKey).value_or(false);
    if (isFloat) return bits == 32 ? std::optional(E::float32) : bits == 64 ? std::optional(E::float64) : std::nullopt;
    switch (bits) {
        // 8-bit samples are unsigned in WAV and signed in the other containers.
        case 8: return c == platform::SoundFile::Container::wav ? E::unsigned8 : E::signed8;
        case 16: return E::int16;
        case 24: return E::int24;
        case 32: return E::int32;
        default: return std::nullopt;
    }
}

// Channels to `count`: many to one as the mean, one to many by copying, else the first.
std::vector<std::vector<float>> mapChannels(std::vector<std::vector<float>> in, std::size_t count) {
    // Examples: samples 0.5 and -0.1 mixed to mono give 0.2; mono to stereo copies the channel
    // twice; six channels to two keeps the first two; two channels to three leaves the third
    // silent. Relies on all input channels having equal length.
    if (in.size() == count) return in;
    const std::size_t frames = in.empty() ? 0 : in[0].size();
    std::vector<std::vector<float>> out(count, std::vector<float>(frames, 0.0f));
    for (std::size_t f = 0; f < frames; ++f) {
        if (count == 1) {
            float sum = 0;
            for (const auto& c : in) sum += c[f];
            out[0][f] = sum / static_cast<float>(in.size());
        } else {
            for (std::size_t c = 0; c < count; ++c) out[c][f] = in.size() == 1 ? in[0][f] : c < in.size() ? in[c][f] : 0.0f;
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<AVAssetWriterInput> AVAssetWriterInput::create(std::string mediaType, AVAudioSettings outputSettings) {
    return std::shared_ptr<AVAssetWriterInput>(new AVAssetWriterInput(std::move(mediaType), std::move(outputSettings)));
}

bool AVAssetWriterInput::isReadyForMoreMediaData() const noexcept {
    // The input holds its writer weakly, so it stops being ready once the writer is gone.
    // Readiness depends on state alone, not on how much audio has piled up.
    auto writer = writer_.lock();
    return writer && writer->status() == AVAssetWriterStatus::writing && !finished_.load();
}

bool AVAssetWriterInput::append(const std::shared_ptr<CMSampleBuffer>& buffer) {
    if (!isReadyForMoreMediaData() || !buffer || buffer->channels.empty()) return false;
    std::lock_guard lock(mutex_);
    // The first buffer fixes the channel count and sample rate; a later buffer that differs in
    // either is refused and leaves the collected samples unchanged.
    if (samples_.empty()) {
        samples_.resize(buffer->channels.size());
        sourceRate_ = buffer->sampleRate;
    } else if (samples_.size() != buffer->channels.size() || sourceRate_ != buffer->sampleRate) {
        return false;
    }
    for (std::size_t c = 0; c < samples_.size(); ++c)
        samples_[c].insert(samples_[c].end(), buffer->channels[c].begin(), buffer->channels[c].end());
    return true;
}

void AVAssetWriterInput::markAsFinished() {
    // Set before the lock is taken, so a request block that is running now is not queued again
    // afterwards. Clearing `request_` turns tasks still in the queue into no-ops and releases what
    // the block captured.
    finished_ = true;
    std::lock_guard lock(mutex_);
    request_ = nullptr;
    queue_.reset();
}

void AVAssetWriterInput::requestMediaDataWhenReady(std::shared_ptr<DispatchQueue> queue, std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        queue_ = std::move(queue);
        request_ = std::move(block);
    }
    // Called outside the locked scope, because `schedule` takes the same mutex.
    schedule();
}

void AVAssetWriterInput::schedule() {
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    if (!queue) return;
    // Each task makes one call of the block and then queues the next, instead of looping, so other
    // work on the queue can run in between. The captured `self` keeps the input alive until the
    // task has run.
    queue->async([self = shared_from_this()] {
        std::function<void()> request;
        {
            std::lock_guard lock(self->mutex_);
            // Copied and then called without the lock: the block may itself call `append` or
            // `markAsFinished`, which take this mutex, and the latter clears `request_` while the
            // block is still running.
            request = self->request_;
        }
        if (!request) return;
        request();
        if (self->isReadyForMoreMediaData()) self->schedule();
    });
}

std::expected<std::shared_ptr<AVAssetWriter>, Error> AVAssetWriter::create(std::filesystem::path url, std::string fileType) {
    // Rejecting unknown types here is what lets `startWriting` and `write` dereference the result
    // of `targetFor` without a test.
    if (!targetFor(fileType)) return std::unexpected(Error::withStatus(kUnsupportedFileType, "Unsupported file type."));
    return std::shared_ptr<AVAssetWriter>(new AVAssetWriter(std::move(url), std::move(fileType)));
}

bool AVAssetWriter::canAddInput(const std::shared_ptr<AVAssetWriterInput>& input) const {
    std::lock_guard lock(mutex_);
    return input && !input_ && status_.load() == AVAssetWriterStatus::unknown && input->mediaType_ == AVMediaTypeAudio;
}

void AVAssetWriter::addInput(const std::shared_ptr<AVAssetWriterInput>& input) {
    if (!canAddInput(input)) return;
    // Taken after `canAddInput`, which locks the same mutex itself.
    std::lock_guard lock(mutex_);
    input_ = input;
    input->writer_ = weak_from_this();
}

// Takes the mutex, so callers must not hold it. The error is stored before the status, so a reader
// that sees failed can fetch the reason.
void AVAssetWriter::fail(Error error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    status_ = AVAssetWriterStatus::failed;
}

bool AVAssetWriter::startWriting() {
    if (status_.load() != AVAssetWriterStatus::unknown) return false;
    if (!input_) {
        fail(Error::withStatus(kUnspecified, "The writer has no input."));
        return false;
    }
    const auto& s = input_->outputSettings();
    const auto target = targetFor(fileType_);
    // Missing settings become 0, which the checks below refuse: format, rate and channel count are
    // all required.
    const auto format = static_cast<std::int64_t>(audioSettingNumber(s, AVFormatIDKey).value_or(0));
    const double rate = audioSettingNumber(s, AVSampleRateKey).value_or(0);
    const double channels = audioSettingNumber(s, AVNumberOfChannelsKey).value_or(0);
    // `isfinite` keeps out infinities and NaN.
    bool fits = std::isfinite(rate) && rate >= 1 && rate <= 1e6 && channels >= 1 && channels <= 8;
    // The order matters: `pcmEncoding` must be known to have a value before it is dereferenced for
    // `supports`.
    if (target->container)
        fits = fits && format == kAudioFormatLinearPCM && pcmEncoding(s, *target->container) &&
               platform::SoundFile::supports(*target->container, *pcmEncoding(s, *target->container));
    else
        fits = fits && format == kAudioFormatMPEG4AAC && rate <= platform::AacFileWriter::kMaxSampleRate;
    if (!fits) {
        fail(Error::withStatus(kUnsupportedDataFormat, "The output settings don't fit the file type."));
        return false;
    }
    status_ = AVAssetWriterStatus::writing;
    return true;
}

void AVAssetWriter::startSession(CMTime) {}

// Runs after `startWriting` has accepted the settings, so the rate, channel count and encoding
// dereferenced here are present. Returns nothing on success.
std::optional<Error> AVAssetWriter::write() {
    std::vector<std::vector<float>> samples;
    double sourceRate = 0;
    {
        std::lock_guard lock(input_->mutex_);
        // Swapping takes the samples without copying them and holds the input's lock only briefly.
        samples.swap(input_->samples_);
        sourceRate = input_->sourceRate_;
    }
    const auto& s = input_->outputSettings();
    const double rate = *audioSettingNumber(s, AVSampleRateKey);
    const auto channels = static_cast<std::size_t>(*audioSettingNumber(s, AVNumberOfChannelsKey));
    // Without any appended audio the file is still written, with zero frames and the requested
    // number of channels.
    if (samples.empty()) samples.assign(channels, {});
    samples = mapChannels(std::move(samples), channels);
    // Channels are mapped before this, so the resampler works on the output's channel count:
    // stereo going to mono is converted once, not twice. A rate of 0 means nothing was appended.
    if (sourceRate > 0 && sourceRate != rate && !samples[0].empty()) {
        auto converted = platform::Resampler::convert(samples, sourceRate, rate);
        if (!converted) return Error::withStatus(kUnspecified, converted.error());
        samples = std::move(*converted);
    }
    // A dot file in the output's folder, so the rename stays on one file system and an existing
    // output is untouched until the new file is complete.
    const std::filesystem::path temporary =
        url_.parent_path() / ("." + url_.filename().string() + ".writing-" + std::to_string(getpid()));
    const auto target = targetFor(fileType_);
    std::error_code ec;
    if (target->container) {
        platform::SoundFile::Description d;
        d.container = *target->container;
        d.encoding = *pcmEncoding(s, d.container);
        d.sampleRate = rate;
        d.channelCount = static_cast<std::uint32_t>(channels);
        d.bigEndian = audioSettingFlag(s, AVLinearPCMIsBigEndianKey).value_or(false);
        auto file = platform::SoundFile::create(temporary, d);
        if (!file) return Error::withStatus(kUnspecified, file.error());
        const std::size_t frames = samples[0].size();
        std::vector<float> interleaved(frames * channels);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < channels; ++c) interleaved[f * channels + c] = samples[c][f];
        auto wrote = (*file)->writeInterleaved(interleaved.data(), static_cast<std::int64_t>(frames));
        // Closed even when writing failed, so the file is no longer open when it is removed. If
        // both steps fail, the write error is the one reported.
        auto closed = (*file)->close();
        if (!wrote || !closed) {
            std::filesystem::remove(temporary, ec);
            return Error::withStatus(kUnspecified, !wrote ? wrote.error() : closed.error());
        }
    } else {
        const int bitRate = static_cast<int>(audioSettingNumber(s, AVEncoderBitRateKey).value_or(
            platform::AacFileWriter::kBitRate));
        auto wrote = platform::AacFileWriter::write(temporary, samples, rate, bitRate);
        if (!wrote) {
            std::filesystem::remove(temporary, ec);
            return Error::withStatus(kUnspecified, wrote.error());
        }
    }
    std::filesystem::rename(temporary, url_, ec);
    if (ec) {
        // This reuses `ec` and overwrites the rename's error, so the message below is a fixed
        // text.
        std::filesystem::remove(temporary, ec);
        return Error::withStatus(kUnspecified, "Unable to move the written file into place.");
    }
    return std::nullopt;
}

void AVAssetWriter::finishWriting(std::function<void()> completion) {
    auto self = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        if (!completionQueue_) completionQueue_ = std::make_shared<DispatchQueue>("AVAssetWriter.completion");
    }
    // The file is written on the queue, not on the caller's thread, and the captured `self` keeps
    // the writer alive meanwhile.
    completionQueue_->async([self, completion = std::move(completion)] {
        // If the writer never started, failed, was cancelled or is already done, nothing is
        // written and only the completion runs.
        if (self->status() == AVAssetWriterStatus::writing) {
            // Closes the input before `write` takes its samples, so that `isReadyForMoreMediaData`
            // turns false and later appends are refused.
            self->input_->markAsFinished();
            if (auto error = self->write())
                self->fail(std::move(*error));
            else
                self->status_ = AVAssetWriterStatus::completed;
        }
        if (completion) completion();
    });
}

void AVAssetWriter::cancelWriting() {
    const auto s = status_.load();
    // A completed, failed or already cancelled writer keeps its status.
    if (s != AVAssetWriterStatus::unknown && s != AVAssetWriterStatus::writing) return;
    status_ = AVAssetWriterStatus::cancelled;
    if (input_) {
        input_->markAsFinished();
        // Locked only after `markAsFinished`, which takes the same mutex. The collected samples
        // are dropped, since a cancelled writer does not write them.
        std::lock_guard lock(input_->mutex_);
        input_->samples_.clear();
    }
}

std::optional<Error> AVAssetWriter::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}
