/*
 * Moves interleaved float audio between memory and disk through libsndfile, hiding its format
 * codes behind container and encoding enums. An object is made by one of two factories, for
 * reading or for writing, and keeps that mode for life. Its encoding then picks one of two
 * transfer paths: integer files go in chunks through a scratch buffer of ints scaled by 2^31, the
 * rest are passed to the library as floats. Both paths end by advancing a shared frame position,
 * which seeking sets directly. Once closed, an object refuses further seeks, reads and writes.
 */
#include "platform/avfaudio/SoundFile.hpp"

#include "platform/foundation/OSLog.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr double kIntScale = 2147483648.0;  // 2^31: libsndfile left-justifies integer samples
// Caps the scratch buffer of the integer paths, so memory does not grow with the request: 4096
// stereo frames need 8192 ints.
constexpr std::int64_t kChunkFrames = 4096;

const OSLog& soundFileLog() {
    static const OSLog log("org.velora.platform", "soundfile");
    return log;
}

// AIFF and AIFC share one libsndfile type, so the value returned here cannot tell them apart;
// create() separates them by the byte-order flag it adds. The 0 after the switch is reached only
// by a value outside the enum.
int majorFormat(SoundFile::Container container) {
    switch (container) {
        case SoundFile::Container::wav: return SF_FORMAT_WAV;
        case SoundFile::Container::aiff: return SF_FORMAT_AIFF;
        case SoundFile::Container::aifc: return SF_FORMAT_AIFF;
        case SoundFile::Container::caf: return SF_FORMAT_CAF;
        case SoundFile::Container::flac: return SF_FORMAT_FLAC;
    }
    return 0;
}

// Gives the encoding half of a libsndfile format code, to be OR-ed with majorFormat(). `other` has
// no code of its own and yields 0.
int subFormat(SoundFile::Encoding encoding) {
    switch (encoding) {
        case SoundFile::Encoding::unsigned8: return SF_FORMAT_PCM_U8;
        case SoundFile::Encoding::signed8: return SF_FORMAT_PCM_S8;
        case SoundFile::Encoding::int16: return SF_FORMAT_PCM_16;
        case SoundFile::Encoding::int24: return SF_FORMAT_PCM_24;
        case SoundFile::Encoding::int32: return SF_FORMAT_PCM_32;
        case SoundFile::Encoding::float32: return SF_FORMAT_FLOAT;
        case SoundFile::Encoding::float64: return SF_FORMAT_DOUBLE;
        case SoundFile::Encoding::other: return 0;
    }
    return 0;
}

// Reverses subFormat(): the mask drops the container and byte-order bits first. Encodings with no
// counterpart in the enum, compressed ones for instance, become `other`, which isInteger()
// rejects, so they are read as floats.
SoundFile::Encoding encodingOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8: return SoundFile::Encoding::unsigned8;
        case SF_FORMAT_PCM_S8: return SoundFile::Encoding::signed8;
        case SF_FORMAT_PCM_16: return SoundFile::Encoding::int16;
        case SF_FORMAT_PCM_24: return SoundFile::Encoding::int24;
        case SF_FORMAT_PCM_32: return SoundFile::Encoding::int32;
        case SF_FORMAT_FLOAT: return SoundFile::Encoding::float32;
        case SF_FORMAT_DOUBLE: return SoundFile::Encoding::float64;
        default: return SoundFile::Encoding::other;
    }
}

// Decides the transfer path: the factories store the answer in integerScaled_, and create() also
// uses it to choose the byte order.
bool isInteger(SoundFile::Encoding e) {
    return e == SoundFile::Encoding::unsigned8 || e == SoundFile::Encoding::signed8 ||
           e == SoundFile::Encoding::int16 || e == SoundFile::Encoding::int24 ||
           e == SoundFile::Encoding::int32;
}

// Works in double because a float's 24-bit mantissa times 2^31 is exact there. 0.5 gives
// 1073741824; 1.0 gives 2^31, one more than an int32 holds, and becomes INT32_MAX; -1.0 gives
// exactly INT32_MIN and passes through the cast. Both limits must be tested before the cast, which
// is undefined for values out of range.
std::int32_t toInt(float x) {
    const double scaled = std::nearbyint(static_cast<double>(x) * kIntScale);
    if (!(scaled < kIntScale)) return INT32_MAX;  // also catches NaN
    if (scaled < -kIntScale) return INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}

}  // namespace

// Owns the libsndfile handle. A null `file` means already closed, so the destructor does not close
// it a second time after SoundFile::close().
struct SoundFile::Handle {
    SNDFILE* file = nullptr;
    ~Handle() {
        if (file) sf_close(file);
    }
};

// Defined here because unique_ptr needs the complete Handle type to destroy it, and the header
// only declares that type.
SoundFile::~SoundFile() = default;

// Expects the extension without its dot: "WAV" matches, ".wav" gives the error. The error quotes
// the caller's spelling, not the lowered copy.
std::expected<SoundFile::Container, std::string> SoundFile::containerForExtension(
    const std::string& extension) {
    std::string e = extension;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::ranges::transform(e, e.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e == "wav" || e == "wave") return Container::wav;
    if (e == "aif" || e == "aiff") return Container::aiff;
    if (e == "aifc") return Container::aifc;
    if (e == "caf") return Container::caf;
    if (e == "flac") return Container::flac;
    return std::unexpected("no sound file container for the extension \"" + extension + "\"");
}

// Asks libsndfile about a mono 44100 Hz file, so the answer concerns the pairing of container and
// encoding, not a particular rate or channel count. No file is touched.
bool SoundFile::supports(Container container, Encoding encoding) {
    if (encoding == Encoding::other) return false;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = majorFormat(container) | subFormat(encoding);
    return sf_format_check(&info) != 0;
}

std::expected<std::unique_ptr<SoundFile>, std::string> SoundFile::openForReading(
    const std::filesystem::path& path) {
    // Must start zeroed: libsndfile wants the format field 0 when it is to detect the format
    // itself.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // With no handle to ask, the null argument fetches the error of the failed open.
    if (!file) return std::unexpected(std::string(sf_strerror(nullptr)));
    std::unique_ptr<SoundFile> result(new SoundFile());
    result->handle_ = std::make_unique<Handle>();
    // Ownership passes to the Handle before the container is examined, so the early return for an
    // unsupported one still closes the file.
    result->handle_->file = file;
    Description& d = result->description_;
    // The WAV variants are all reported as wav. An AIFC file is reported as aiff, since libsndfile
    // gives both the same type.
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: d.container = Container::wav; break;
        case SF_FORMAT_AIFF: d.container = Container::aiff; break;
        case SF_FORMAT_CAF: d.container = Container::caf; break;
        case SF_FORMAT_FLAC: d.container = Container::flac; break;
        default: return std::unexpected(std::string("unsupported sound file container"));
    }
    d.encoding = encodingOf(info.format);
    d.sampleRate = info.samplerate;
    d.channelCount = static_cast<std::uint32_t>(info.channels);
    // AIFF data is big-endian unless flagged otherwise, so for that container a missing flag
    // counts as big; for the others only an explicit flag does.
    d.bigEndian = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG ||
                  ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF &&
                   (info.format & SF_FORMAT_ENDMASK) != SF_ENDIAN_LITTLE);
    result->length_ = info.frames;
    result->integerScaled_ = isInteger(d.encoding);
    result->path_ = path;
    return result;
}

std::expected<std::unique_ptr<SoundFile>, std::string> SoundFile::create(
    const std::filesystem::path& path, const Description& description) {
    if (description.channelCount == 0 || description.channelCount > 1024)
        return std::unexpected(std::string("invalid channel count"));
    // Written as a negation so that NaN is refused too. The upper bound keeps the rounded rate
    // well within an int.
    if (!(description.sampleRate >= 1) || description.sampleRate > 1e7)
        return std::unexpected(std::string("invalid sample rate"));
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(description.sampleRate));
    info.channels = static_cast<int>(description.channelCount);
    info.format = majorFormat(description.container) | subFormat(description.encoding);
    // Only AIFC and CAF integers get an explicit byte order; elsewhere `bigEndian` is ignored and
    // the container's default applies. Big-endian AIFC needs no flag, being the AIFF default.
    if (description.container == Container::aifc && isInteger(description.encoding) &&
        !description.bigEndian)
        info.format |= SF_ENDIAN_LITTLE;
    else if (description.container == Container::caf && isInteger(description.encoding))
        info.format |= description.bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
    // Checked before sf_open, because opening for writing truncates an existing file: a refused
    // combination leaves it as it was.
    if (!sf_format_check(&info))
        return std::unexpected(std::string("the container cannot hold this sample encoding"));
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return std::unexpected(std::string(sf_strerror(nullptr)));
    std::unique_ptr<SoundFile> result(new SoundFile());
    result->handle_ = std::make_unique<Handle>();
    result->handle_->file = file;
    result->description_ = description;
    result->writable_ = true;
    result->integerScaled_ = isInteger(description.encoding);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return result;
}

// A frame equal to the length is allowed and means the end, where a read returns 0 and a write
// appends. The position changes only once the library has accepted the move.
std::expected<void, std::string> SoundFile::seek(std::int64_t frame) {
    if (!handle_ || !handle_->file) return std::unexpected(std::string("the file is closed"));
    if (frame < 0 || frame > length_) return std::unexpected(std::string("position out of range"));
    // The mode OR-ed into the origin tells libsndfile which of its read and write pointers to
    // move.
    if (sf_seek(handle_->file, frame, SEEK_SET | (writable_ ? SFM_WRITE : SFM_READ)) < 0)
        return std::unexpected(std::string(sf_strerror(handle_->file)));
    position_ = frame;
    return {};
}

std::expected<std::int64_t, std::string> SoundFile::readInterleaved(float* samples,
                                                                    std::int64_t frames) {
    if (!handle_ || !handle_->file) return std::unexpected(std::string("the file is closed"));
    if (writable_) return std::unexpected(std::string("the file is open for writing"));
    if (frames <= 0) return 0;
    const std::int64_t channels = description_.channelCount;
    std::int64_t total = 0;
    if (!integerScaled_) {
        total = sf_readf_float(handle_->file, samples, frames);
        // Float data can hold what no sound holds: values that are not finite, or so far
        // beyond full scale that they can only be damage. They read as silence.
        std::int64_t replaced = 0;
        // The comparison is negated so that NaN, which fails every ordering, is replaced along
        // with infinities and huge values. The max covers a negative count. Replacements are
        // counted so that a call logs one line rather than one per sample.
        for (std::int64_t i = 0; i < std::max<std::int64_t>(total, 0) * channels; ++i)
            if (!(std::fabs(samples[i]) <= kLargestFloatSample)) {
                samples[i] = 0.0f;
                ++replaced;
            }
        if (replaced > 0)
            os_log_with_type(soundFileLog(), OSLogType::error,
                             "The sound file \"%s\" holds %lld samples that are not finite or beyond +-%g; they "
                             "read as 0",
                             path_.filename().c_str(), static_cast<long long>(replaced), double(kLargestFloatSample));
    } else {
        // Sized for the smaller of the request and one chunk: 100 stereo frames take 200 ints.
        std::vector<int> chunk(static_cast<std::size_t>(std::min(frames, kChunkFrames) * channels));
        while (total < frames) {
            const std::int64_t want = std::min(frames - total, kChunkFrames);
            // Integers arrive left-justified in 32 bits whatever their width, so one divisor
            // serves all of them: a 16-bit 16384 arrives as 1073741824 and reads as 0.5.
            const std::int64_t got = sf_readf_int(handle_->file, chunk.data(), want);
            if (got <= 0) break;
            float* out = samples + total * channels;
            for (std::int64_t i = 0; i < got * channels; ++i)
                out[i] = static_cast<float>(chunk[static_cast<std::size_t>(i)] / kIntScale);
            total += got;
            if (got < want) break;
        }
    }
    // A short count alone is no failure, as it also marks the end of the file; the library's error
    // state tells the two apart.
    if (sf_error(handle_->file) != SF_ERR_NO_ERROR)
        return std::unexpected(std::string(sf_strerror(handle_->file)));
    position_ += total;
    return total;
}

std::expected<void, std::string> SoundFile::writeInterleaved(const float* samples,
                                                             std::int64_t frames) {
    if (!handle_ || !handle_->file) return std::unexpected(std::string("the file is closed"));
    if (!writable_) return std::unexpected(std::string("the file is open for reading"));
    if (frames <= 0) return {};
    const std::int64_t channels = description_.channelCount;
    std::int64_t written = 0;
    if (!integerScaled_) {
        written = sf_writef_float(handle_->file, samples, frames);
    } else {
        std::vector<int> chunk(static_cast<std::size_t>(std::min(frames, kChunkFrames) * channels));
        while (written < frames) {
            // The last chunk takes what remains: 10000 frames go as 4096, 4096 and 1808.
            const std::int64_t n = std::min(frames - written, kChunkFrames);
            const float* in = samples + written * channels;
            for (std::int64_t i = 0; i < n * channels; ++i)
                chunk[static_cast<std::size_t>(i)] = toInt(in[i]);
            const std::int64_t done = sf_writef_int(handle_->file, chunk.data(), n);
            // A negative result counts as nothing written, so `written` stays the number of frames
            // the library accepted.
            written += std::max<std::int64_t>(done, 0);
            if (done < n) break;
        }
    }
    // Advances by the accepted frames even when the write fell short. The length never shrinks: in
    // a file of 1000 frames, writing 100 at frame 200 moves the position to 300 and leaves the
    // length at 1000.
    position_ += written;
    length_ = std::max(length_, position_);
    // A reader opened while this writer lives sees every frame written so far.
    sf_command(handle_->file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (written < frames) return std::unexpected(std::string(sf_strerror(handle_->file)));
    return {};
}

std::expected<void, std::string> SoundFile::close() {
    if (!handle_ || !handle_->file) return std::unexpected(std::string("the file is closed"));
    const int status = sf_close(handle_->file);
    // Cleared before the status is examined, since the handle is gone either way and ~Handle must
    // not close it again. For the same reason the error text comes from the status number, not
    // from the handle.
    handle_->file = nullptr;
    if (status != 0) return std::unexpected(std::string(sf_error_number(status)));
    return {};
}

}  // namespace platform
