/*
 * Runs one audio export on a detached thread, from a source file to a finished file at the output
 * path. `exportAsynchronously` moves the status from waiting through exporting to a final state,
 * and `run` does the work, returning an error or nothing. `run` copies the settings under the
 * mutex, then takes one of two routes: sources that `SoundFile` opens are read as float samples,
 * others go through the media remuxer or decoder. Both routes write a temporary file, which is
 * flushed and renamed onto the output. Status and the cancel flag are atomics; the mutex guards
 * the settings and the error.
 */
#include "platform/avfaudio/AVAssetExportSession.hpp"

#include "platform/avfaudio/AacFileWriter.hpp"
#include "platform/avfaudio/MediaDecoder.hpp"
#include "platform/avfaudio/SoundFile.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <expected>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::SoundFile;

constexpr std::int64_t kExportFailed = -11800;   // the export could not be completed
constexpr std::int64_t kExportCancelled = -11847; // the operation was interrupted

Error exportError(std::int64_t code, const std::string& reason) {
    return Error::withDescription("AVFoundationErrorDomain", code, "The operation could not be completed", reason);
}

// Keeps the temporary file in the output's own folder, so the final rename does not cross file
// systems. The process id separates processes, and the counter separates exports within one
// process. In process 42 the first export to /a/out.wav writes /a/.out.wav.part-42-0.
std::filesystem::path temporarySibling(const std::filesystem::path& output) {
    static std::atomic<unsigned> counter{0};
    return output.parent_path() /
           ("." + output.filename().string() + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

// Flushes a written file (or a folder's entries) to disk.
std::expected<void, std::string> syncFile(const std::filesystem::path& path) {
    // Read-only is enough for `fsync`, and it is the only mode in which a folder can be opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected("cannot open " + path.string() + " to flush it: " + std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    // Saved before `close`, which may overwrite `errno`.
    const int number = errno;
    ::close(fd);
    if (!synced) return std::unexpected("cannot flush " + path.string() + ": " + std::strerror(number));
    return {};
}

// M4A yields nothing here, because it is written by the AAC writer or the remuxer; `run` tests for
// it separately.
std::optional<SoundFile::Container> containerForFileType(const std::string& type) {
    if (type == AVFileTypeWAVE) return SoundFile::Container::wav;
    if (type == AVFileTypeAIFF) return SoundFile::Container::aiff;
    if (type == AVFileTypeCoreAudioFormat) return SoundFile::Container::caf;
    return std::nullopt;
}

// The encoding a pass-through keeps, adjusted where the container cannot hold it.
SoundFile::Description passThroughDescription(const SoundFile::Description& source, SoundFile::Container container) {
    SoundFile::Description d = source;
    d.container = container;
    // Samples pass through the export as floats, so an encoding without a name of its own is
    // stored as float32.
    if (d.encoding == SoundFile::Encoding::other) d.encoding = SoundFile::Encoding::float32;
    // AIFF holds signed, big-endian samples, so unsigned 8-bit becomes signed. Floating-point
    // samples need the AIFC variant: a float32 source asked for as AIFF comes out as AIFC with
    // float32 kept.
    if (container == SoundFile::Container::aiff) {
        if (d.encoding == SoundFile::Encoding::unsigned8) d.encoding = SoundFile::Encoding::signed8;
        if (d.encoding == SoundFile::Encoding::float32 || d.encoding == SoundFile::Encoding::float64)
            d.container = SoundFile::Container::aifc;
        d.bigEndian = true;
    }
    // WAV stores 8-bit samples unsigned, the reverse of the AIFF case.
    if (container == SoundFile::Container::wav && d.encoding == SoundFile::Encoding::signed8)
        d.encoding = SoundFile::Encoding::unsigned8;
    return d;
}

}  // namespace

AVAssetExportSession::AVAssetExportSession(std::shared_ptr<AVURLAsset> asset, std::string preset)
    : asset_(std::move(asset)), preset_(std::move(preset)) {}

std::shared_ptr<AVAssetExportSession> AVAssetExportSession::create(const std::shared_ptr<AVURLAsset>& asset,
                                                                   const std::string& presetName) {
    // Checks the preset name and that a regular file exists, without opening it. A file that
    // cannot be decoded therefore shows up later as a failed export. The `error_code` overload
    // turns a file system error into null instead of an exception.
    if (!asset) return nullptr;
    if (presetName != AVAssetExportPresetPassthrough && presetName != AVAssetExportPresetAppleM4A) return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(asset->url(), ec)) return nullptr;
    // The constructor is private, so `make_shared` cannot reach it.
    return std::shared_ptr<AVAssetExportSession>(new AVAssetExportSession(asset, presetName));
}

void AVAssetExportSession::setOutputURL(std::filesystem::path url) {
    std::lock_guard lock(mutex_);
    outputURL_ = std::move(url);
}

void AVAssetExportSession::setOutputFileType(std::string fileType) {
    std::lock_guard lock(mutex_);
    fileType_ = std::move(fileType);
}

void AVAssetExportSession::setTimeRange(CMTimeRange range) {
    std::lock_guard lock(mutex_);
    timeRange_ = range;
    // Tells a range that was set from the default one, which `run` must not apply.
    timeRangeSet_ = true;
}

std::optional<std::filesystem::path> AVAssetExportSession::outputURL() const {
    std::lock_guard lock(mutex_);
    return outputURL_;
}

std::string AVAssetExportSession::outputFileType() const {
    std::lock_guard lock(mutex_);
    return fileType_;
}

CMTimeRange AVAssetExportSession::timeRange() const {
    std::lock_guard lock(mutex_);
    return timeRange_;
}

std::optional<Error> AVAssetExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Raises the flag that the export thread polls. The status changes here only if the export has not
// started; a waiting or exporting session gets its cancelled status from its own thread.
void AVAssetExportSession::cancelExport() {
    cancelled_ = true;
    auto expected = AVAssetExportSessionStatus::unknown;
    status_.compare_exchange_strong(expected, AVAssetExportSessionStatus::cancelled);
}

void AVAssetExportSession::exportAsynchronously(std::function<void()> completion) {
    // The exchange lets exactly one caller through, even when two threads start at once. The
    // completion of a later call is dropped without being run.
    if (started_.exchange(true)) return;
    if (status_ != AVAssetExportSessionStatus::cancelled) status_ = AVAssetExportSessionStatus::waiting;
    // The captured `self` keeps the session alive until the completion has returned, even if the
    // caller lets go of it. A session cancelled before its start still takes this path, so its
    // completion runs too.
    std::thread([self = shared_from_this(), completion = std::move(completion)] {
        if (self->cancelled_) {
            self->status_ = AVAssetExportSessionStatus::cancelled;
        } else {
            self->status_ = AVAssetExportSessionStatus::exporting;
            std::optional<Error> failure = self->run();
            {
                // The error is stored before the final status, so whoever sees the failed status
                // also finds the error.
                std::lock_guard lock(self->mutex_);
                self->error_ = failure;
            }
            if (self->cancelled_)
                self->status_ = AVAssetExportSessionStatus::cancelled;
            else
                self->status_ = failure ? AVAssetExportSessionStatus::failed : AVAssetExportSessionStatus::completed;
        }
        if (completion) completion();
    }).detach();
}

std::optional<Error> AVAssetExportSession::run() {
    std::optional<std::filesystem::path> output;
    std::string type;
    CMTimeRange range;
    bool rangeSet;
    {
        // One copy under the lock gives the whole run a consistent set of settings; setters called
        // later do not affect it.
        std::lock_guard lock(mutex_);
        output = outputURL_;
        type = fileType_;
        range = timeRange_;
        rangeSet = timeRangeSet_;
    }
    if (!output) return exportError(kExportFailed, "no output URL");
    const bool toAac = type == AVFileTypeAppleM4A;
    if (!toAac && !containerForFileType(type)) return exportError(kExportFailed, "unsupported output file type");
    if (preset_ == AVAssetExportPresetAppleM4A && !toAac)
        return exportError(kExportFailed, "the M4A preset writes M4A files only");
    const std::filesystem::path partial = temporarySibling(*output);
    // Every failure from here on goes through this, so no partial file stays behind. Once a cancel
    // was asked for, the error carries the cancelled code whatever the reason. Removing a file
    // that was not created yet does no harm.
    auto fail = [&](const std::string& reason, std::int64_t code = kExportFailed) {
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        return exportError(cancelled_ ? kExportCancelled : code, reason);
    };
    // Turns the time range into frames [first, end) within the file; without a valid range it is
    // the whole file. At 44100 Hz a start of 1.5 s and a duration of 2 s give 66150 and 154350; in
    // a file of 100000 frames the end becomes 100000.
    auto frameRange = [&](double rate, std::int64_t length) {
        std::int64_t first = 0, end = length;
        if (rangeSet && range.start.timescale > 0) {
            first = static_cast<std::int64_t>(std::llround(range.start.seconds() * rate));
            end = first + static_cast<std::int64_t>(std::llround(range.duration.seconds() * rate));
        }
        first = std::clamp<std::int64_t>(first, 0, length);
        // With `first` as lower bound the length cannot be negative; a start past the end of the
        // file gives an empty range.
        end = std::clamp<std::int64_t>(end, first, length);
        return std::pair{first, end};
    };

    if (auto source = SoundFile::openForReading(asset_->url())) {
        SoundFile& in = **source;
        const auto& d = in.description();
        auto [first, end] = frameRange(d.sampleRate, in.length());
        if (auto ok = in.seek(first); !ok) return fail(ok.error());
        const std::int64_t channels = d.channelCount;
        if (toAac) {
            if (preset_ != AVAssetExportPresetAppleM4A) return fail("pass-through cannot put PCM audio in M4A");
            // The AAC writer takes all samples in one call, so the whole range is held in memory,
            // for a while twice: interleaved and as planes.
            std::vector<float> interleaved(static_cast<std::size_t>((end - first) * channels));
            auto got = in.readInterleaved(interleaved.data(), end - first);
            if (!got || *got != end - first) return fail("reading the source failed");
            std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels),
                                                   std::vector<float>(static_cast<std::size_t>(end - first)));
            // Sample i of channel c lies at i * channels + c: in stereo, frame 3 of the second
            // channel is element 7.
            for (std::int64_t i = 0; i < end - first; ++i)
                for (std::int64_t c = 0; c < channels; ++c)
                    planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                        interleaved[static_cast<std::size_t>(i * channels + c)];
            if (cancelled_) return fail("cancelled", kExportCancelled);
            if (auto ok = platform::AacFileWriter::write(partial, planes, d.sampleRate); !ok) return fail(ok.error());
        } else {
            // The container has a value here, since the type was checked at the top and is not
            // M4A.
            auto out = SoundFile::create(partial, passThroughDescription(d, *containerForFileType(type)));
            if (!out) return fail(out.error());
            constexpr std::int64_t kChunk = 16384;
            std::vector<float> chunk(static_cast<std::size_t>(kChunk * channels));
            // Chunks bound the memory used and let a cancel take effect between them. A range of
            // 40000 frames is copied as 16384, 16384 and 7232.
            for (std::int64_t at = first; at < end;) {
                if (cancelled_) return fail("cancelled", kExportCancelled);
                const std::int64_t n = std::min(kChunk, end - at);
                auto got = in.readInterleaved(chunk.data(), n);
                if (!got || *got != n) return fail("reading the source failed");
                if (auto ok = (*out)->writeInterleaved(chunk.data(), n); !ok) return fail(ok.error());
                at += n;
            }
            // Closed explicitly so that an error on closing fails the export before the rename.
            if (auto ok = (*out)->close(); !ok) return fail(ok.error());
        }
    } else {
        // A media source: AAC and the like.
        if (!toAac) return fail("only M4A output is possible from a compressed source");
        if (preset_ == AVAssetExportPresetPassthrough) {
            // Without a range the end lies beyond any real duration, so the copy runs to the end
            // of the source.
            double startSeconds = 0, endSeconds = 1e300;
            if (rangeSet && range.start.timescale > 0) {
                startSeconds = range.start.seconds();
                endSeconds = startSeconds + range.duration.seconds();
            }
            if (auto ok = platform::MediaRemuxer::copy(asset_->url(), partial, startSeconds, endSeconds); !ok)
                return fail(ok.error());
        } else {
            auto decoded = platform::MediaDecoder::decode(asset_->url());
            if (!decoded) return fail(decoded.error());
            auto [first, end] = frameRange(decoded->sampleRate, decoded->frames());
            // Each channel is cut to the same frames, so the planes stay equal in length.
            for (auto& c : decoded->channels) c = std::vector<float>(c.begin() + first, c.begin() + end);
            if (auto ok = platform::AacFileWriter::write(partial, decoded->channels, decoded->sampleRate); !ok)
                return fail(ok.error());
        }
    }
    // The last point at which a cancel leaves an existing output untouched.
    if (cancelled_) return fail("cancelled", kExportCancelled);
    // On disk before it takes the output's name, so a crash leaves the old file or the whole
    // new one.
    if (const auto synced = syncFile(partial); !synced) return fail(synced.error());
    std::error_code ec;
    std::filesystem::rename(partial, *output, ec);
    if (ec) return fail("cannot move the export into place: " + ec.message());
    (void)syncFile(output->parent_path());
    // The folder was flushed to make the new name durable. Its result is ignored, because the
    // finished file is already in place.
    return std::nullopt;
}
