/*
 * Moves audio between a file's own data format and the PCM format its caller works in, with
 * interleaved 32-bit float as the common form between the two. On reading, ExtAudioFileRead hands
 * out frames from `pending`, which refill tops up a block at a time: file frames, channel mapping,
 * then rate conversion, with the encoding to the client's sample format last. ExtAudioFileWrite
 * decodes the client's samples, then maps, converts the rate and writes. Each reference keeps
 * resampler state and leftover frames between calls, so a call builds on the ones before it. A
 * written file is complete only after ExtAudioFileDispose, which writes out the resampler's tail
 * and closes it.
 */
#include "platform/audiotoolbox/ExtAudioFile.hpp"

#include "platform/audiotoolbox/PCMSampleCodec.hpp"
#include "platform/avfaudio/MediaDecoder.hpp"
#include "platform/avfaudio/SoundFile.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using platform::MediaDecoder;
using platform::SoundFile;
namespace codec = platform::pcm;

namespace {

// File frames taken per refill, which bounds the read buffers and keeps the count well within the
// int that libswresample takes.
constexpr std::int64_t kBlockFrames = 4096;

// Gives the extension without its dot and in lower case, so "Take.SD2" gives "sd2"; a path with no
// extension gives an empty string.
std::string lowerExtension(const std::filesystem::path& url) {
    std::string e = url.extension().string();
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    // std::tolower is undefined for negative values other than EOF, hence the cast for bytes above
    // 127.
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Fills in a packed, interleaved description. The byte sizes follow from the sample width: 24 bits
// and 2 channels give 24 / 8 * 2 = 6 bytes per frame. `isSigned` has no effect when `isFloat` is
// set, as the signed flag applies to integers only.
AudioStreamBasicDescription pcmDescription(double rate, std::uint32_t channels, std::uint32_t bits, bool isFloat,
                                           bool isSigned, bool bigEndian) {
    AudioStreamBasicDescription d;
    d.mSampleRate = rate;
    d.mFormatID = kAudioFormatLinearPCMID;
    d.mFormatFlags = kAudioFormatFlagIsPacked | (isFloat ? kAudioFormatFlagIsFloat : 0) |
                     (!isFloat && isSigned ? kAudioFormatFlagIsSignedInteger : 0) |
                     (bigEndian ? kAudioFormatFlagIsBigEndian : 0);
    d.mBitsPerChannel = bits;
    d.mChannelsPerFrame = channels;
    d.mBytesPerFrame = bits / 8 * channels;
    d.mBytesPerPacket = d.mBytesPerFrame;
    // In linear PCM a packet is a single frame, so the packet and frame byte sizes are equal.
    d.mFramesPerPacket = 1;
    return d;
}

// Describes a file opened through SoundFile. An encoding outside the named ones is reported as
// 16-bit signed integer.
AudioStreamBasicDescription describe(const SoundFile::Description& s) {
    using E = SoundFile::Encoding;
    std::uint32_t bits = 16;
    switch (s.encoding) {
        case E::unsigned8:
        case E::signed8: bits = 8; break;
        case E::int16: bits = 16; break;
        case E::int24: bits = 24; break;
        case E::int32:
        case E::float32: bits = 32; break;
        case E::float64: bits = 64; break;
        case E::other: bits = 16; break;
    }
    const bool isFloat = s.encoding == E::float32 || s.encoding == E::float64;
    return pcmDescription(s.sampleRate, s.channelCount, bits, isFloat, s.encoding != E::unsigned8, s.bigEndian);
}

// Describes a decoded file from its codec name, since the decoded samples no longer show how the
// file stored them. Byte and bit sizes stay 0 for anything but PCM.
AudioStreamBasicDescription describe(const MediaDecoder::Result& r) {
    const auto channels = static_cast<std::uint32_t>(r.channels.size());
    const std::string& name = r.codecName;
    // FFmpeg's PCM names carry the layout: "pcm_s16le" has kind 's' at index 4, atoi reads 16 from
    // "16le", and the ending is not "be", so it becomes 16-bit signed little-endian. A name
    // without a number there, such as "pcm_mulaw", yields 0 bits and falls through to
    // kAudioFormatOther.
    if (name.rfind("pcm_", 0) == 0 && name.size() >= 7) {
        const char kind = name[4];
        const std::uint32_t bits = static_cast<std::uint32_t>(std::atoi(name.c_str() + 5));
        const bool big = name.size() >= 2 && name.compare(name.size() - 2, 2, "be") == 0;
        if (bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64)
            return pcmDescription(r.sampleRate, channels, bits, kind == 'f', kind != 'u', big);
    }
    AudioStreamBasicDescription d;
    d.mSampleRate = r.sampleRate;
    d.mChannelsPerFrame = channels;
    if (name == "aac") {
        d.mFormatID = kAudioFormatMPEG4AACID;
        // An AAC packet is taken as 1024 frames and an MP3 packet as 1152; for other codecs the
        // field stays 0, meaning unknown or variable.
        d.mFramesPerPacket = 1024;
    } else if (name == "mp3" || name == "mp3float") {
        d.mFormatID = kAudioFormatMPEGLayer3;
        d.mFramesPerPacket = 1152;
    } else {
        d.mFormatID = kAudioFormatOther;
    }
    return d;
}

// An empty result makes ExtAudioFileCreateWithURL refuse the type before it touches the disk.
std::optional<SoundFile::Container> containerFor(AudioFileTypeID type) {
    switch (type) {
        case kAudioFileAIFFType: return SoundFile::Container::aiff;
        case kAudioFileWAVEType: return SoundFile::Container::wav;
        case kAudioFileCAFType: return SoundFile::Container::caf;
        default: return std::nullopt;
    }
}

// Picks the stored encoding from the flags and width. The container and the signed flag matter
// only at 8 bits; wider integers are chosen by width alone. Byte order is not part of the encoding
// and is passed on separately at creation.
std::optional<SoundFile::Encoding> encodingFor(const AudioStreamBasicDescription& d, SoundFile::Container container) {
    using E = SoundFile::Encoding;
    if (d.mFormatFlags & kAudioFormatFlagIsFloat) {
        if (d.mBitsPerChannel == 32) return E::float32;
        if (d.mBitsPerChannel == 64) return E::float64;
        return std::nullopt;
    }
    switch (d.mBitsPerChannel) {
        case 8:
            // WAVE holds 8-bit samples unsigned whatever the flags say.
            if (container == SoundFile::Container::wav) return E::unsigned8;
            return (d.mFormatFlags & kAudioFormatFlagIsSignedInteger) ? E::signed8 : E::unsigned8;
        case 16: return E::int16;
        case 24: return E::int24;
        case 32: return E::int32;
        default: return std::nullopt;
    }
}

// Many channels to one as the mean, one to many by copying, otherwise the first channels.
void mapChannels(const float* in, std::uint32_t inChannels, float* out, std::uint32_t outChannels,
                 std::int64_t frames) {
    // Equal counts need no per-frame work. The copy requires that `in` and `out` do not overlap,
    // which holds because callers pass two different vectors.
    if (inChannels == outChannels) {
        std::memcpy(out, in, static_cast<std::size_t>(frames) * inChannels * sizeof(float));
        return;
    }
    // A stereo frame (0.5, 0.1) becomes 0.3 in mono. Going from 6 channels to 2 keeps the first
    // two and drops the rest, and going from 2 to 4 gives L, R, 0, 0.
    for (std::int64_t f = 0; f < frames; ++f) {
        const float* src = in + f * inChannels;
        float* dst = out + f * outChannels;
        if (outChannels == 1) {
            float sum = 0;
            for (std::uint32_t c = 0; c < inChannels; ++c) sum += src[c];
            dst[0] = sum / static_cast<float>(inChannels);
        } else if (inChannels == 1) {
            for (std::uint32_t c = 0; c < outChannels; ++c) dst[c] = src[0];
        } else {
            for (std::uint32_t c = 0; c < outChannels; ++c) dst[c] = c < inChannels ? src[c] : 0.0f;
        }
    }
}

// Streaming rate conversion of interleaved float frames.
class RateStage {
public:
    RateStage() = default;
    // The class owns a raw SwrContext, so a copy would free the same context twice.
    RateStage(const RateStage&) = delete;
    RateStage& operator=(const RateStage&) = delete;
    ~RateStage() { swr_free(&swr_); }

    // Inactive means the rates are equal and frames bypass the stage. Callers check this before
    // `run`, which needs a context.
    bool active() const noexcept { return swr_ != nullptr; }

    bool configure(std::uint32_t channels, double fromRate, double toRate) {
        // swr_free also resets the pointer to null, so after an early return the stage reads as
        // inactive. Any frames held by the previous context go with it.
        swr_free(&swr_);
        channels_ = channels;
        if (fromRate == toRate) return true;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, static_cast<int>(channels));
        // Layout and sample format are the same on both sides, so the context changes nothing but
        // the rate. Rates are rounded to whole hertz because libswresample takes integers.
        const int rc = swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(std::lround(toRate)),
                                           &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(std::lround(fromRate)), 0,
                                           nullptr);
        // The context keeps its own copy of the layout, so the local one can be released whether
        // or not the call succeeded.
        av_channel_layout_uninit(&layout);
        if (rc < 0 || !swr_ || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        return true;
    }

    // Appends the converted frames of `frames` input frames (null input flushes) to `out`.
    bool run(const float* in, std::int64_t frames, std::vector<float>& out) {
        // This is an upper bound that counts the samples the context has buffered, so the
        // conversion below has room for all it can give.
        const int room = swr_get_out_samples(swr_, static_cast<int>(frames));
        if (room < 0) return false;
        const std::size_t start = out.size();
        // `out` grows to the upper bound and is then cut back to what was made: with 2 channels,
        // room for 1000 frames and 940 made, it grows by 2000 floats and ends up 1880 longer.
        out.resize(start + static_cast<std::size_t>(room) * channels_);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + start);
        const auto* src = reinterpret_cast<const std::uint8_t*>(in);
        // Interleaved samples form a single plane, so one pointer on each side is enough. A null
        // input tells libswresample to give up the frames its filter still holds.
        const int made = swr_convert(swr_, &dst, room, in ? &src : nullptr, static_cast<int>(frames));
        if (made < 0) {
            // On failure `out` goes back to its earlier length, so callers find no half-filled
            // frames in it.
            out.resize(start);
            return false;
        }
        out.resize(start + static_cast<std::size_t>(made) * channels_);
        return true;
    }

private:
    SwrContext* swr_ = nullptr;
    std::uint32_t channels_ = 1;
};

}  // namespace

// The state behind a reference. Samples come from `sound` or, when reading a file that only the
// decoder took, from `decoded`; a writable file has `sound` alone. It sits outside the unnamed
// namespace because the header declares the class globally.
class ExtAudioFile {
public:
    bool writable = false;
    AudioStreamBasicDescription fileFormat;
    AudioStreamBasicDescription clientFormat;
    std::unique_ptr<SoundFile> sound;
    std::optional<MediaDecoder::Result> decoded;
    // Next frame to take from `decoded`; a file read through `sound` does not use it.
    std::int64_t decodedPosition = 0;
    // Length in file frames, fixed at open; for a file being written the count comes from `sound`
    // instead.
    std::int64_t length = 0;
    RateStage rate;
    // Set once the file gives no more frames, so refill neither reads again nor flushes the
    // resampler a second time.
    bool ended = false;
    // Scratch for frames before channel mapping: the file's channels when reading, the client's
    // when writing.
    std::vector<float> fileBlock;
    std::vector<float> mapped;
    std::vector<float> pending;  // converted frames not yet handed out, interleaved
    // Frames of `pending` already handed out. It counts frames, not samples, and does not exceed
    // the frames `pending` holds.
    std::size_t pendingFrame = 0;

    // Reads up to `frames` interleaved file frames as floats; 0 at the end, -1 on failure.
    std::int64_t readFile(float* out, std::int64_t frames) {
        if (sound) {
            auto got = sound->readInterleaved(out, frames);
            return got ? *got : -1;
        }
        // The count falls to 0 once the position reaches the end, which is the same end signal
        // `sound` gives.
        const std::int64_t n = std::min(frames, decoded->frames() - decodedPosition);
        const std::size_t channels = decoded->channels.size();
        // The decoder keeps one array per channel, so the samples are interleaved here: in stereo,
        // frame 2 of channel 1 lands at index 2 * 2 + 1 = 5.
        for (std::int64_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < channels; ++c)
                out[f * static_cast<std::int64_t>(channels) + static_cast<std::int64_t>(c)] =
                    decoded->channels[c][static_cast<std::size_t>(decodedPosition + f)];
        decodedPosition += n;
        return n;
    }

    // Refills `pending` with at least one converted frame, unless the file has ended.
    bool refill() {
        // Whatever is left in `pending` is dropped, so this may be called only when all of it has
        // been handed out, as ExtAudioFileRead makes sure.
        pending.clear();
        pendingFrame = 0;
        const std::uint32_t fileChannels = fileFormat.mChannelsPerFrame;
        const std::uint32_t clientChannels = clientFormat.mChannelsPerFrame;
        // The resampler can take in a whole block and give nothing back while its filter fills, so
        // one block may not be enough. Leaving with `pending` empty and a true result means the
        // end of the file.
        while (pending.empty() && !ended) {
            // The size has to be restored on each pass, because a short block trims this vector
            // and the swap below trades its storage for that of `pending`.
            fileBlock.resize(static_cast<std::size_t>(kBlockFrames) * fileChannels);
            const std::int64_t got = readFile(fileBlock.data(), kBlockFrames);
            if (got < 0) return false;
            if (got == 0) {
                ended = true;
                // The last frames sit inside the resampler until it is flushed; without this the
                // end of the audio would be missing.
                if (rate.active() && !rate.run(nullptr, 0, pending)) return false;
                break;
            }
            std::vector<float>* block = &fileBlock;
            if (fileChannels != clientChannels) {
                mapped.resize(static_cast<std::size_t>(got) * clientChannels);
                mapChannels(fileBlock.data(), fileChannels, mapped.data(), clientChannels, got);
                block = &mapped;
            }
            // Cuts a short block to the frames really read. If 1000 of 4096 frames came in, the
            // remaining 3096 would otherwise reach the caller as audio through the swap. A mapped
            // block already has this size.
            block->resize(static_cast<std::size_t>(got) * clientChannels);
            if (rate.active()) {
                if (!rate.run(block->data(), got, pending)) return false;
            } else {
                // Trades storage instead of copying, so the buffers are reused from block to
                // block.
                pending.swap(*block);
            }
        }
        return true;
    }

    bool configureClient(const AudioStreamBasicDescription& client) {
        // Conversion runs from file to client when reading and from client to file when writing.
        // Reading a stereo 48000 Hz file as mono 44100 Hz sets up 1 channel from 48000 to 44100;
        // writing with that client into that file sets up 2 channels from 44100 to 48000.
        const AudioStreamBasicDescription& from = writable ? client : fileFormat;
        const AudioStreamBasicDescription& to = writable ? fileFormat : client;
        // The rate stage runs on the side with the client's channel count when reading and
        // the file's when writing, after the channel mapping.
        if (!rate.configure(writable ? fileFormat.mChannelsPerFrame : client.mChannelsPerFrame, from.mSampleRate,
                            to.mSampleRate))
            return false;
        clientFormat = client;
        // Pending frames were laid out for the old channel count and rate, so they cannot be
        // handed out under the new format.
        pending.clear();
        pendingFrame = 0;
        return true;
    }
};

namespace {

// The finite check turns away NaN and infinity. The bounds keep the rounded rate above zero and
// within an int, as the resampler needs.
bool validRate(double rate) { return std::isfinite(rate) && rate >= 1 && rate <= 1e6; }

}  // namespace

OSStatus ExtAudioFileOpenURL(const std::filesystem::path& url, ExtAudioFileRef* outExtAudioFile) {
    if (!outExtAudioFile) return kAudio_ParamError;
    *outExtAudioFile = nullptr;
    // The error_code overload reports trouble as a false result rather than an exception. A
    // directory is refused here as well.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(url, ec)) return kAudio_FileNotFoundError;
    // Sound Designer II keeps its audio in a resource fork, which no reader here has.
    if (lowerExtension(url) == "sd2") return kAudioFileUnsupportedFileTypeError;
    auto file = std::make_unique<ExtAudioFile>();
    // SoundFile goes first because it reads in blocks as needed, while the decoder fallback holds
    // the whole decoded file in memory for as long as the reference lives.
    if (auto sound = SoundFile::openForReading(url)) {
        file->sound = std::move(*sound);
        file->fileFormat = describe(file->sound->description());
        file->length = file->sound->length();
    } else if (auto decoded = MediaDecoder::decode(url)) {
        file->decoded = std::move(*decoded);
        file->fileFormat = describe(*file->decoded);
        file->length = file->decoded->frames();
    } else {
        return kAudioFileInvalidFileError;
    }
    // ExtAudioFileRead divides by the channel count, so a file with zero channels must not get
    // through.
    if (file->fileFormat.mChannelsPerFrame == 0 || !validRate(file->fileFormat.mSampleRate))
        return kAudioFileInvalidFileError;
    // With both formats equal the resampler stays inactive, and reads pass frames on without
    // mapping.
    file->clientFormat = file->fileFormat;
    if (file->fileFormat.mFormatID != kAudioFormatLinearPCMID) {
        // A compressed file reads as 32-bit float until the caller sets a client format.
        file->clientFormat = pcmDescription(file->fileFormat.mSampleRate, file->fileFormat.mChannelsPerFrame, 32,
                                            true, true, false);
    }
    *outExtAudioFile = file.release();
    return noErr;
}

OSStatus ExtAudioFileCreateWithURL(const std::filesystem::path& url, AudioFileTypeID fileType,
                                   const AudioStreamBasicDescription* streamDescription, const void* channelLayout,
                                   std::uint32_t flags, ExtAudioFileRef* outExtAudioFile) {
    if (!outExtAudioFile || !streamDescription || channelLayout) return kAudio_ParamError;
    *outExtAudioFile = nullptr;
    const auto container = containerFor(fileType);
    if (!container) return kAudioFileUnsupportedFileTypeError;
    const AudioStreamBasicDescription& d = *streamDescription;
    // One buffer per channel is a layout for the client's memory; the data format of a file must
    // be interleaved.
    if (!codec::isSupported(d) || d.mFormatFlags & kAudioFormatFlagIsNonInterleaved) return kAudioFileUnsupportedDataFormatError;
    const auto encoding = encodingFor(d, *container);
    // Having an encoding is not enough, as the chosen container must also be able to hold it.
    if (!encoding || !SoundFile::supports(*container, *encoding)) return kAudioFileUnsupportedDataFormatError;
    std::error_code ec;
    // Checked before SoundFile::create, so a refused call leaves the existing file as it was.
    if (std::filesystem::exists(url, ec) && !(flags & kAudioFileFlags_EraseFile)) return kAudioFilePermissionsError;
    SoundFile::Description description;
    description.container = *container;
    description.encoding = *encoding;
    description.sampleRate = d.mSampleRate;
    description.channelCount = d.mChannelsPerFrame;
    description.bigEndian = (d.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
    auto sound = SoundFile::create(url, description);
    if (!sound) return kAudioFileUnspecifiedError;
    auto file = std::make_unique<ExtAudioFile>();
    file->writable = true;
    file->sound = std::move(*sound);
    // Until a client format is set, callers write in the file's own format, and mapping is a plain
    // copy.
    file->fileFormat = d;
    file->clientFormat = d;
    *outExtAudioFile = file.release();
    return noErr;
}

OSStatus ExtAudioFileGetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID propertyID,
                                 std::uint32_t* ioPropertyDataSize, void* outPropertyData) {
    if (!file || !ioPropertyDataSize || !outPropertyData) return kAudio_ParamError;
    switch (propertyID) {
        case kExtAudioFileProperty_FileDataFormat:
        case kExtAudioFileProperty_ClientDataFormat: {
            // A larger buffer is accepted; the size is then set to the bytes really written.
            if (*ioPropertyDataSize < sizeof(AudioStreamBasicDescription)) return kExtAudioFileError_InvalidPropertySize;
            const auto& d = propertyID == kExtAudioFileProperty_FileDataFormat ? file->fileFormat : file->clientFormat;
            // Copying bytes spares the caller's untyped buffer any alignment demand.
            std::memcpy(outPropertyData, &d, sizeof d);
            *ioPropertyDataSize = sizeof d;
            return noErr;
        }
        case kExtAudioFileProperty_FileLengthFrames: {
            if (*ioPropertyDataSize < sizeof(std::int64_t)) return kExtAudioFileError_InvalidPropertySize;
            // A file being written grows with each write, so its length is asked for anew. The
            // count is in file frames whatever the client rate: one second of a 44100 Hz file is
            // 44100 even when read at 22050 Hz.
            const std::int64_t frames = file->writable ? file->sound->length() : file->length;
            std::memcpy(outPropertyData, &frames, sizeof frames);
            *ioPropertyDataSize = sizeof frames;
            return noErr;
        }
        default: return kExtAudioFileError_InvalidProperty;
    }
}

OSStatus ExtAudioFileSetProperty(ExtAudioFileRef file, ExtAudioFilePropertyID propertyID,
                                 std::uint32_t propertyDataSize, const void* propertyData) {
    if (!file || !propertyData) return kAudio_ParamError;
    if (propertyID != kExtAudioFileProperty_ClientDataFormat) return kExtAudioFileError_InvalidProperty;
    if (propertyDataSize < sizeof(AudioStreamBasicDescription)) return kExtAudioFileError_InvalidPropertySize;
    AudioStreamBasicDescription client;
    std::memcpy(&client, propertyData, sizeof client);
    // Tested before the general support check, so that a compressed client format gets its own
    // status.
    if (client.mFormatID != kAudioFormatLinearPCMID) return kExtAudioFileError_NonPCMClientFormat;
    if (!codec::isSupported(client)) return kAudioFileUnsupportedDataFormatError;
    // From here on reads and writes use the new format; reading goes on from the current file
    // position, not from the start.
    if (!file->configureClient(client)) return kAudioFileUnspecifiedError;
    return noErr;
}

OSStatus ExtAudioFileRead(ExtAudioFileRef file, std::uint32_t* ioNumberFrames, AudioBufferList* ioData) {
    if (!file || !ioNumberFrames || !ioData) return kAudio_ParamError;
    if (file->writable) return kExtAudioFileError_InvalidOperationOrder;
    const AudioStreamBasicDescription& client = file->clientFormat;
    const auto capacity = codec::frameCapacity(client, *ioData);
    if (!capacity) return kAudio_ParamError;
    // The smaller of the request and what the buffers can hold, so encoding stays inside the
    // caller's memory.
    const std::uint32_t want = std::min(*ioNumberFrames, *capacity);
    const std::uint32_t channels = client.mChannelsPerFrame;
    std::uint32_t done = 0;
    // Asking for 5000 frames with no rate change takes two refills of 4096: the first is used up,
    // the second gives 904 frames, and `pendingFrame` stays at 904 for the next call to go on
    // from.
    while (done < want) {
        const std::size_t available = file->pending.size() / channels - file->pendingFrame;
        if (available == 0) {
            if (!file->refill()) return kAudioFileInvalidFileError;
            // An empty `pending` after a successful refill means the end of the file, so the call
            // returns the frames it has, possibly none.
            if (file->pending.empty()) break;
            continue;
        }
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(available, want - done));
        // `done` is the frame offset in the caller's buffers, so each piece lands after the one
        // before.
        codec::encode(client, file->pending.data() + file->pendingFrame * channels, n, *ioData, done);
        file->pendingFrame += n;
        done += n;
    }
    // Runs for a short or empty result too, so the buffer sizes agree with the frame count
    // returned.
    codec::setByteSizes(client, *ioData, done);
    *ioNumberFrames = done;
    return noErr;
}

OSStatus ExtAudioFileWrite(ExtAudioFileRef file, std::uint32_t numberFrames, const AudioBufferList* ioData) {
    if (!file || !ioData) return kAudio_ParamError;
    if (!file->writable) return kExtAudioFileError_InvalidOperationOrder;
    // Besides saving work, this keeps an empty vector's pointer, which may be null, from reaching
    // the resampler, where null means flush.
    if (numberFrames == 0) return noErr;
    const AudioStreamBasicDescription& client = file->clientFormat;
    const auto capacity = codec::frameCapacity(client, *ioData);
    // Buffers too small for the stated count are refused before anything is read from them.
    if (!capacity || *capacity < numberFrames) return kAudio_ParamError;
    const std::uint32_t clientChannels = client.mChannelsPerFrame;
    const std::uint32_t fileChannels = file->fileFormat.mChannelsPerFrame;
    file->fileBlock.resize(static_cast<std::size_t>(numberFrames) * clientChannels);
    codec::decode(client, *ioData, numberFrames, file->fileBlock.data());
    file->mapped.resize(static_cast<std::size_t>(numberFrames) * fileChannels);
    // Mapping comes before rate conversion because the resampler was set up with the file's
    // channel count.
    mapChannels(file->fileBlock.data(), clientChannels, file->mapped.data(), fileChannels, numberFrames);
    const std::vector<float>* out = &file->mapped;
    if (file->rate.active()) {
        // When writing, `pending` is just scratch for one call's converted frames; nothing in it
        // carries over to the next.
        file->pending.clear();
        if (!file->rate.run(file->mapped.data(), numberFrames, file->pending)) return kAudioFileUnspecifiedError;
        out = &file->pending;
    }
    // The resampler may hold frames back, so this can differ from the count implied by the rates
    // and can even be 0, in which case there is nothing to write yet.
    const auto frames = static_cast<std::int64_t>(out->size() / fileChannels);
    if (frames > 0 && !file->sound->writeInterleaved(out->data(), frames)) return kAudioFileUnspecifiedError;
    return noErr;
}

OSStatus ExtAudioFileDispose(ExtAudioFileRef file) {
    if (!file) return kAudio_ParamError;
    // Taking ownership first means every return below frees the object.
    std::unique_ptr<ExtAudioFile> owned(file);
    if (!owned->writable) return noErr;
    OSStatus status = noErr;
    // The flush has to come before the close, since the tail can be written only while the file is
    // open.
    if (owned->rate.active()) {
        owned->pending.clear();
        const std::uint32_t channels = owned->fileFormat.mChannelsPerFrame;
        // A failed flush leaves `pending` empty, so no write follows, but the file is still
        // closed.
        if (!owned->rate.run(nullptr, 0, owned->pending)) status = kAudioFileUnspecifiedError;
        const auto frames = static_cast<std::int64_t>(owned->pending.size() / channels);
        if (frames > 0 && !owned->sound->writeInterleaved(owned->pending.data(), frames))
            status = kAudioFileUnspecifiedError;
    }
    // Closed explicitly, not left to the destructor, so that a failure to finish the file reaches
    // the caller.
    if (!owned->sound->close()) status = kAudioFileUnspecifiedError;
    return status;
}
