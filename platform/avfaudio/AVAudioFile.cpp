/*
 * Reads and writes audio files frame by frame, keeping its own frame position. The factories
 * create an object and run initForReading or initForWriting, and hand the object out only if that
 * succeeds. Reading has two sources: an open SoundFile, or, when that cannot open the file, sample
 * planes decoded into memory. Reads and writes through the SoundFile first bring its position into
 * line with position_, then pass the samples through the interleaved_ scratch vector. close()
 * drops the source but keeps the length.
 */
#include "platform/avfaudio/AVAudioFile.hpp"

#include "platform/avfaudio/MediaDecoder.hpp"
#include "platform/avfaudio/SoundFile.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

using platform::SoundFile;

Error fileError(std::int64_t code, const std::string& description) {
    return Error::withDescription(NSOSStatusErrorDomain, code, description);
}

// The extension without its dot and with its case unchanged: "take.WAV" gives "WAV", and a name
// without an extension gives an empty string.
std::string extensionOf(const std::filesystem::path& url) {
    std::string e = url.extension().string();
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    return e;
}

// Only approximates the encoding for fileFormat_; the true sample width is kept in the settings,
// by way of bitDepthOf.
AVAudioCommonFormat commonFormatOf(SoundFile::Encoding encoding) {
    switch (encoding) {
        case SoundFile::Encoding::int16: return AVAudioCommonFormat::pcmFormatInt16;
        case SoundFile::Encoding::float32: return AVAudioCommonFormat::pcmFormatFloat32;
        case SoundFile::Encoding::float64: return AVAudioCommonFormat::pcmFormatFloat64;
        // The format type has no case for 8- and 24-bit samples: they show as 32-bit integers.
        default: return AVAudioCommonFormat::pcmFormatInt32;
    }
}

int bitDepthOf(SoundFile::Encoding encoding) {
    switch (encoding) {
        case SoundFile::Encoding::unsigned8:
        case SoundFile::Encoding::signed8: return 8;
        case SoundFile::Encoding::int16: return 16;
        case SoundFile::Encoding::int24: return 24;
        case SoundFile::Encoding::int32:
        case SoundFile::Encoding::float32: return 32;
        case SoundFile::Encoding::float64: return 64;
        // An encoding without a known width is reported as 16 bits.
        case SoundFile::Encoding::other: return 16;
    }
    return 16;
}

// Describes the file as it is on disk, for both opened and newly created files, so fileSettings()
// has the same keys in either case.
AVAudioSettings settingsOf(const SoundFile::Description& d) {
    AVAudioSettings s;
    // The container alone decides this, so a FLAC file reports FLAC whatever format ID the caller
    // passed when creating it.
    s[AVFormatIDKey] = d.container == SoundFile::Container::flac ? kAudioFormatFLAC : kAudioFormatLinearPCM;
    s[AVSampleRateKey] = d.sampleRate;
    s[AVNumberOfChannelsKey] = static_cast<std::int64_t>(d.channelCount);
    s[AVLinearPCMBitDepthKey] = static_cast<std::int64_t>(bitDepthOf(d.encoding));
    s[AVLinearPCMIsFloatKey] =
        d.encoding == SoundFile::Encoding::float32 || d.encoding == SoundFile::Encoding::float64;
    s[AVLinearPCMIsBigEndianKey] = d.bigEndian;
    // Matches fileFormat_, which is built as interleaved for every file handled by SoundFile.
    s[AVLinearPCMIsNonInterleaved] = false;
    return s;
}

// Turns the empty result for an unusable rate, channel count or sample format into an error the
// callers can pass on.
std::expected<AVAudioFormat, Error> processingFormatFor(double rate, AVAudioChannelCount channels,
                                                        AVAudioCommonFormat common, bool interleaved) {
    auto format = AVAudioFormat::withCommonFormat(common, rate, channels, interleaved);
    if (!format) return std::unexpected(fileError(AVAudioFile::kUnsupportedDataFormatError,
                                                  "the processing format is not supported"));
    return *format;
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares SoundFile,
// and destroying the unique_ptr to it needs the complete type.
AVAudioFile::AVAudioFile() = default;
AVAudioFile::~AVAudioFile() = default;

std::expected<std::shared_ptr<AVAudioFile>, Error> AVAudioFile::forReading(const std::filesystem::path& url) {
    return forReading(url, AVAudioCommonFormat::pcmFormatFloat32, false);
}

std::expected<std::shared_ptr<AVAudioFile>, Error> AVAudioFile::forReading(const std::filesystem::path& url,
                                                                           AVAudioCommonFormat commonFormat,
                                                                           bool interleaved) {
    // The constructor is protected, so make_shared cannot reach it and the object is created with
    // new. If the init step fails, the half-filled object is destroyed here and the caller sees
    // only the error.
    std::shared_ptr<AVAudioFile> file(new AVAudioFile());
    if (auto ok = file->initForReading(url, commonFormat, interleaved); !ok) return std::unexpected(ok.error());
    return file;
}

std::expected<std::shared_ptr<AVAudioFile>, Error> AVAudioFile::forWriting(const std::filesystem::path& url,
                                                                           const AVAudioSettings& settings) {
    return forWriting(url, settings, AVAudioCommonFormat::pcmFormatFloat32, false);
}

std::expected<std::shared_ptr<AVAudioFile>, Error> AVAudioFile::forWriting(const std::filesystem::path& url,
                                                                           const AVAudioSettings& settings,
                                                                           AVAudioCommonFormat commonFormat,
                                                                           bool interleaved) {
    std::shared_ptr<AVAudioFile> file(new AVAudioFile());
    if (auto ok = file->initForWriting(url, settings, commonFormat, interleaved); !ok)
        return std::unexpected(ok.error());
    return file;
}

std::expected<void, Error> AVAudioFile::initForReading(const std::filesystem::path& url,
                                                       AVAudioCommonFormat commonFormat, bool interleaved) {
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the lookup fails. A directory
    // also ends up here and gets kFileNotFoundError.
    if (!std::filesystem::is_regular_file(url, ec))
        return std::unexpected(fileError(kFileNotFoundError, "The file \"" + url.string() + "\" doesn't exist."));
    url_ = url;
    writing_ = false;
    position_ = 0;
    // SoundFile is tried first, and its own error is dropped because the decoder gets the next
    // try. Once SoundFile has opened the file, a format failure is final and the decoder is not
    // tried.
    if (auto opened = SoundFile::openForReading(url)) {
        const auto& d = (*opened)->description();
        // The file format has the sample type closest to the disk encoding, while the processing
        // format has the type and layout the caller asked for; both share the file's rate and
        // channel count, so no resampling is involved.
        auto file = AVAudioFormat::withCommonFormat(commonFormatOf(d.encoding), d.sampleRate, d.channelCount, true);
        auto processing = processingFormatFor(d.sampleRate, d.channelCount, commonFormat, interleaved);
        if (!file || !processing)
            return std::unexpected(fileError(kUnsupportedDataFormatError, "unsupported sample format"));
        fileFormat_ = *file;
        processingFormat_ = *processing;
        fileSettings_ = settingsOf(d);
        soundFile_ = std::move(*opened);
        return {};
    }
    auto decoded = platform::MediaDecoder::decode(url);
    if (!decoded)
        return std::unexpected(fileError(kUnsupportedFileTypeError,
                                         "The file \"" + url.filename().string() +
                                             "\" couldn't be opened: " + decoded.error()));
    // One decoded vector per channel, so the count of vectors is the channel count. Zero channels
    // fail in standardFormat below.
    const auto channels = static_cast<AVAudioChannelCount>(decoded->channels.size());
    auto file = AVAudioFormat::standardFormat(decoded->sampleRate, channels);
    auto processing = processingFormatFor(decoded->sampleRate, channels, commonFormat, interleaved);
    if (!file || !processing)
        return std::unexpected(fileError(kUnsupportedDataFormatError, "unsupported sample format"));
    fileFormat_ = *file;
    processingFormat_ = *processing;
    fileSettings_.clear();
    // Only AAC is given a format ID; for other codecs the key is present with the value 0.
    fileSettings_[AVFormatIDKey] = decoded->codecName == "aac" ? kAudioFormatMPEG4AAC : std::int64_t{0};
    fileSettings_[AVSampleRateKey] = decoded->sampleRate;
    fileSettings_[AVNumberOfChannelsKey] = static_cast<std::int64_t>(channels);
    // Without a positive bit rate the key is left out, so a reader of the settings must allow for
    // its absence.
    if (decoded->bitRate > 0) fileSettings_[AVEncoderBitRateKey] = decoded->bitRate;
    decoded_ = std::move(decoded->channels);
    return {};
}

std::expected<void, Error> AVAudioFile::initForWriting(const std::filesystem::path& url,
                                                       const AVAudioSettings& settings,
                                                       AVAudioCommonFormat commonFormat, bool interleaved) {
    // Every check on the settings comes before SoundFile::create, so a refused request leaves a
    // file already at this path untouched.
    auto container = SoundFile::containerForExtension(extensionOf(url));
    if (!container) return std::unexpected(fileError(kUnsupportedFileTypeError, container.error()));
    // Missing settings fall back to linear PCM, 44100 Hz, two channels and 16-bit little-endian
    // integers, so an empty settings map is valid.
    const double formatID = audioSettingNumber(settings, AVFormatIDKey).value_or(kAudioFormatLinearPCM);
    const double rate = audioSettingNumber(settings, AVSampleRateKey).value_or(44100);
    const double channelsValue = audioSettingNumber(settings, AVNumberOfChannelsKey).value_or(2);
    // The negated comparisons also catch NaN, for which rate > 0 and channelsValue >= 1 are both
    // false. An infinite channel count fails the upper limit. This must come before the cast to an
    // integer below.
    if (!(rate > 0) || !std::isfinite(rate) || !(channelsValue >= 1) || channelsValue > AVAudioFormat::kMaxChannelCount)
        return std::unexpected(fileError(kParameterError, "invalid sample rate or channel count"));
    const auto channels = static_cast<AVAudioChannelCount>(channelsValue);
    const int depth = static_cast<int>(audioSettingNumber(settings, AVLinearPCMBitDepthKey).value_or(16));
    const bool isFloat = audioSettingFlag(settings, AVLinearPCMIsFloatKey).value_or(false);

    SoundFile::Description d;
    d.container = *container;
    d.sampleRate = rate;
    d.channelCount = channels;
    d.bigEndian = audioSettingFlag(settings, AVLinearPCMIsBigEndianKey).value_or(false);
    if (formatID == kAudioFormatFLAC) {
        if (*container != SoundFile::Container::flac)
            return std::unexpected(fileError(kUnsupportedDataFormatError, "FLAC data needs a .flac file"));
        // The depth is rounded up to the next one offered here, with 24 bits as the ceiling: 12
        // becomes 16, 20 becomes 24, and 32 also becomes 24.
        d.encoding = depth <= 8 ? SoundFile::Encoding::signed8
                                : depth <= 16 ? SoundFile::Encoding::int16 : SoundFile::Encoding::int24;
    } else if (formatID == kAudioFormatLinearPCM) {
        // Only a depth of exactly 64 selects doubles. Any other depth, including the default of 16
        // when none is given, yields 32-bit floats.
        if (isFloat)
            d.encoding = depth == 64 ? SoundFile::Encoding::float64 : SoundFile::Encoding::float32;
        else
            switch (depth) {
                case 8:
                    // WAV stores 8-bit samples unsigned, the other containers get them signed.
                    d.encoding = *container == SoundFile::Container::wav ? SoundFile::Encoding::unsigned8
                                                                         : SoundFile::Encoding::signed8;
                    break;
                case 16: d.encoding = SoundFile::Encoding::int16; break;
                case 24: d.encoding = SoundFile::Encoding::int24; break;
                case 32: d.encoding = SoundFile::Encoding::int32; break;
                default:
                    return std::unexpected(fileError(kUnsupportedDataFormatError, "unsupported bit depth"));
            }
        // AIFF holds big-endian integers; little-endian ones make an AIFC file.
        if (*container == SoundFile::Container::aiff && !d.bigEndian && !isFloat && depth > 8)
            d.container = SoundFile::Container::aifc;
    } else {
        return std::unexpected(fileError(kUnsupportedDataFormatError, "the data format cannot be written to this file"));
    }
    // Tested on d.container and not on the extension's container, because the step above may have
    // turned AIFF into AIFC.
    if (!SoundFile::supports(d.container, d.encoding))
        return std::unexpected(fileError(kUnsupportedDataFormatError, "the file type cannot hold this data format"));
    auto processing = processingFormatFor(rate, channels, commonFormat, interleaved);
    if (!processing) return std::unexpected(processing.error());
    auto file = AVAudioFormat::withCommonFormat(commonFormatOf(d.encoding), rate, channels, true);
    if (!file) return std::unexpected(fileError(kUnsupportedDataFormatError, "unsupported sample format"));
    // The last step that can fail. The members are set only after it, so they describe a file that
    // exists.
    auto created = SoundFile::create(url, d);
    if (!created) return std::unexpected(fileError(kUnspecifiedError, created.error()));
    url_ = url;
    writing_ = true;
    position_ = 0;
    fileFormat_ = *file;
    processingFormat_ = *processing;
    // Built from the resolved description and not copied from the caller's settings, so it shows
    // what is written: FLAC requested at 20 bits reports 24.
    fileSettings_ = settingsOf(d);
    soundFile_ = std::move(*created);
    return {};
}

AVAudioFramePosition AVAudioFile::length() const noexcept {
    // The open SoundFile is asked each time, so the result grows with writes. Decoded planes give
    // their own size, and once close() has dropped both sources the remembered length is returned.
    if (soundFile_) return soundFile_->length();
    if (!decoded_.empty()) return static_cast<AVAudioFramePosition>(decoded_[0].size());
    return closedLength_;
}

void AVAudioFile::setFramePosition(AVAudioFramePosition position) {
    // The upper bound is length() itself and not the last frame, so a writer can be placed at the
    // end to append. In a file of 100 frames, -5 becomes 0 and 500 becomes 100.
    position_ = std::clamp<AVAudioFramePosition>(position, 0, length());
}

std::expected<void, Error> AVAudioFile::readIntoBuffer(AVAudioPCMBuffer& buffer) {
    return readIntoBuffer(buffer, buffer.frameCapacity());
}

std::expected<void, Error> AVAudioFile::readIntoBuffer(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames) {
    // Emptied first, so a caller that gets an early error does not mistake old samples for new
    // ones.
    buffer.setFrameLength(0);
    if (writing_) return std::unexpected(fileError(kParameterError, "the file is open for writing"));
    // Rate, channel count, sample type and interleaving must all match, since nothing is converted
    // between formats here.
    if (!(buffer.format() == processingFormat_))
        return std::unexpected(fileError(kParameterError, "the buffer is not in the file's processing format"));
    // The smallest of request, room and remaining frames. Asking for 4096 frames with a capacity
    // of 1024, at position 900 of 1000, gives 100.
    const std::int64_t want = std::min<std::int64_t>({frames, buffer.frameCapacity(), length() - position_});
    // The end of the file is not an error: the call succeeds and the frame length stays 0, which
    // is how a read loop knows to stop.
    if (want <= 0) return {};
    const AVAudioChannelCount channels = processingFormat_.channelCount();
    float* const* planes = buffer.floatChannelData();
    if (!soundFile_) {
        for (AVAudioChannelCount c = 0; c < channels; ++c)
            std::copy_n(decoded_[c].data() + position_, want, planes[c]);
        position_ += want;
        buffer.setFrameLength(static_cast<AVAudioFrameCount>(want));
        return {};
    }
    // Consecutive reads find the positions equal and skip the seek; it is needed after
    // setFramePosition.
    if (soundFile_->framePosition() != position_)
        if (auto ok = soundFile_->seek(position_); !ok)
            return std::unexpected(fileError(kUnspecifiedError, ok.error()));
    // Counted in frames, to bound the scratch memory. A stereo read of 40000 frames uses a vector
    // of 32768 floats and runs as 16384, 16384 and 7232 frames.
    constexpr std::int64_t kChunk = 16384;
    interleaved_.resize(static_cast<std::size_t>(std::min(want, kChunk) * channels));
    std::int64_t done = 0;
    while (done < want) {
        const std::int64_t n = std::min(want - done, kChunk);
        auto got = soundFile_->readInterleaved(interleaved_.data(), n);
        if (!got) {
            // Frames from earlier chunks remain valid, so the position and the frame length both
            // count them and a retry continues after them.
            position_ += done;
            buffer.setFrameLength(static_cast<AVAudioFrameCount>(done));
            return std::unexpected(fileError(kUnspecifiedError, "reading the file failed: " + got.error()));
        }
        // Channel c of frame i sits at i * channels + c: in stereo, the right sample of frame 3 is
        // element 7. The offset done places each chunk after the previous one.
        for (std::int64_t i = 0; i < *got; ++i)
            for (AVAudioChannelCount c = 0; c < channels; ++c)
                planes[c][done + i] = interleaved_[static_cast<std::size_t>(i * channels + c)];
        done += *got;
        // A short chunk means no more data is coming, and stopping also prevents an endless loop
        // when nothing is returned.
        if (*got < n) break;
    }
    position_ += done;
    buffer.setFrameLength(static_cast<AVAudioFrameCount>(done));
    // want was already limited by length(), so falling short means the file holds less than it
    // claims. The frames that did arrive stay in the buffer and are counted in the position.
    if (done < want)
        return std::unexpected(fileError(kUnspecifiedError, "the file ended before its stated length"));
    return {};
}

std::expected<void, Error> AVAudioFile::writeFromBuffer(const AVAudioPCMBuffer& buffer) {
    // Both tests matter: a file opened for reading has writing_ false, and a closed writer keeps
    // writing_ true but has no soundFile_.
    if (!writing_ || !soundFile_) return std::unexpected(fileError(kParameterError, "the file is not open for writing"));
    if (!(buffer.format() == processingFormat_))
        return std::unexpected(fileError(kParameterError, "the buffer is not in the file's processing format"));
    const std::int64_t frames = buffer.frameLength();
    if (frames == 0) return {};
    // The frames go to position_, so after moving back the write starts there and not at the end.
    if (soundFile_->framePosition() != position_)
        if (auto ok = soundFile_->seek(position_); !ok)
            return std::unexpected(fileError(kUnspecifiedError, ok.error()));
    const AVAudioChannelCount channels = processingFormat_.channelCount();
    // Unlike reading, the whole buffer is converted in one piece, so the scratch vector grows to
    // the largest buffer written and keeps that memory.
    interleaved_.resize(static_cast<std::size_t>(frames * channels));
    float* const* planes = buffer.floatChannelData();
    for (std::int64_t i = 0; i < frames; ++i)
        for (AVAudioChannelCount c = 0; c < channels; ++c)
            interleaved_[static_cast<std::size_t>(i * channels + c)] = planes[c][i];
    auto ok = soundFile_->writeInterleaved(interleaved_.data(), frames);
    // Taken from the file before the result is checked, so even after a failed write position_
    // agrees with where the file stands.
    position_ = soundFile_->framePosition();
    if (!ok) return std::unexpected(fileError(kUnspecifiedError, "writing the file failed: " + ok.error()));
    return {};
}

void AVAudioFile::close() {
    // Must come first, because length() needs the sources released below. On a second call it
    // returns closedLength_ itself, so the value is kept.
    closedLength_ = length();
    if (soundFile_) {
        if (writing_) (void)soundFile_->close();
        soundFile_.reset();
    }
    decoded_.clear();
    // clear() alone would keep the outer vector's storage.
    decoded_.shrink_to_fit();
}

std::string AVAudioFile::platformDescription() const {
    return "<AVAudioFile: " + url_.string() + ", " + std::to_string(length()) + " frames>";
}
