/*
 * Decodes an asset's audio in one go and hands it out in blocks. `startReading` fills `samples_`
 * with one float vector per channel, and each `copyNextSampleBuffer` on the output calls the
 * reader's `next`, which copies the following frames and advances `position_`. An output must be
 * added before reading starts, and a reader reads only once. The reader's mutex guards samples,
 * position and error, while the status can be read without it.
 */
#include "platform/avfaudio/AVAssetReader.hpp"

#include "platform/avfaudio/MediaDecoder.hpp"
#include "platform/avfaudio/SoundFile.hpp"

#include <algorithm>
#include <system_error>

namespace {

constexpr OSStatus kUnsupportedFileType = 0x7479703F;  // 'typ?'
constexpr OSStatus kInvalidFile = 0x6474613F;          // 'dta?'

// The whole audio of a file as float channels at its rate.
std::expected<platform::MediaDecoder::Result, std::string> decodeWhole(const std::filesystem::path& url) {
    if (auto sound = platform::SoundFile::openForReading(url)) {
        auto& file = **sound;
        const std::uint32_t channels = file.description().channelCount;
        const std::int64_t frames = file.length();
        std::vector<float> interleaved(static_cast<std::size_t>(frames) * channels);
        auto got = file.readInterleaved(interleaved.data(), frames);
        if (!got) return std::unexpected(got.error());
        platform::MediaDecoder::Result result;
        result.sampleRate = file.description().sampleRate;
        // Sized by the frames actually read, so a short read gives shorter channels rather than
        // trailing silence.
        result.channels.assign(channels, std::vector<float>(static_cast<std::size_t>(*got)));
        for (std::int64_t f = 0; f < *got; ++f)
            for (std::uint32_t c = 0; c < channels; ++c)
                result.channels[c][static_cast<std::size_t>(f)] = interleaved[static_cast<std::size_t>(f) * channels + c];
        return result;
    }
    // Reached when `SoundFile` cannot open the file, as with compressed formats.
    return platform::MediaDecoder::decode(url);
}

// For a file that `SoundFile` does not open this decodes all of it and discards the result, so the
// check can cost as much as reading.
bool openable(const std::filesystem::path& url) {
    if (platform::SoundFile::openForReading(url)) return true;
    return platform::MediaDecoder::decode(url).has_value();
}

}  // namespace

std::vector<AVAssetTrack> audioTracks(const std::shared_ptr<AVURLAsset>& asset) {
    if (!asset || !openable(asset->url())) return {};
    return {AVAssetTrack{asset, AVMediaTypeAudio}};
}

std::shared_ptr<CMSampleBuffer> AVAssetReaderTrackOutput::copyNextSampleBuffer() {
    // The output holds its reader weakly: once the reader is gone, or if none was ever attached,
    // there are no blocks.
    auto reader = reader_.lock();
    return reader ? reader->next() : nullptr;
}

std::expected<std::shared_ptr<AVAssetReader>, Error> AVAssetReader::create(const std::shared_ptr<AVURLAsset>& asset) {
    std::error_code ec;
    // Only the file's existence is checked here; content that cannot be decoded makes
    // `startReading` fail.
    if (!asset || !std::filesystem::is_regular_file(asset->url(), ec))
        return std::unexpected(Error::withStatus(-43, "The file doesn't exist."));
    return std::shared_ptr<AVAssetReader>(new AVAssetReader(asset));
}

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const {
    std::lock_guard lock(mutex_);
    // Assets are compared by pointer, so the track must come from the very asset object this
    // reader holds, not from another one with the same path.
    return output && !output_ && status_.load() == AVAssetReaderStatus::unknown && output->track().asset == asset_;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) {
    if (!canAddOutput(output)) return;
    // Locked only after `canAddOutput`, which takes the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    output_ = output;
    output->reader_ = weak_from_this();
}

bool AVAssetReader::startReading() {
    // Held through the whole decode, so `error`, `cancelReading` and `next` wait until it ends.
    std::lock_guard lock(mutex_);
    if (status_.load() != AVAssetReaderStatus::unknown) return false;
    if (!output_) {
        error_ = Error::withStatus(kUnsupportedFileType, "The reader has no output.");
        status_ = AVAssetReaderStatus::failed;
        return false;
    }
    auto decoded = decodeWhole(asset_->url());
    if (!decoded || decoded->channels.empty()) {
        error_ = Error::withStatus(kInvalidFile, decoded ? "The file holds no audio." : decoded.error());
        status_ = AVAssetReaderStatus::failed;
        return false;
    }
    sampleRate_ = decoded->sampleRate;
    samples_ = std::move(decoded->channels);
    position_ = 0;
    status_ = AVAssetReaderStatus::reading;
    return true;
}

void AVAssetReader::cancelReading() {
    std::lock_guard lock(mutex_);
    const auto s = status_.load();
    // A completed or failed reader keeps its status.
    if (s == AVAssetReaderStatus::unknown || s == AVAssetReaderStatus::reading) status_ = AVAssetReaderStatus::cancelled;
}

std::optional<Error> AVAssetReader::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::shared_ptr<CMSampleBuffer> AVAssetReader::next() {
    std::lock_guard lock(mutex_);
    if (status_.load() != AVAssetReaderStatus::reading) return nullptr;
    // Channel 0 exists while reading, because `startReading` refuses audio without channels.
    const auto total = static_cast<std::int64_t>(samples_[0].size());
    // Completion comes with the call after the last block. 10000 frames yield blocks of 4096, 4096
    // and 1808; the fourth call returns null, sets completed and frees the samples.
    if (position_ >= total) {
        status_ = AVAssetReaderStatus::completed;
        samples_.clear();
        return nullptr;
    }
    const std::int64_t n = std::min(AVAssetReaderTrackOutput::kFramesPerBuffer, total - position_);
    auto buffer = std::make_shared<CMSampleBuffer>();
    buffer->sampleRate = sampleRate_;
    for (const auto& channel : samples_)
        buffer->channels.emplace_back(channel.begin() + position_, channel.begin() + position_ + n);
    position_ += n;
    return buffer;
}
