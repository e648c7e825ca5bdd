#pragma once

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/Error.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SoundFile;
}

// An audio file on disk, open for reading or for writing for its whole life.
//
// Samples are exchanged through PCM buffers in the `processingFormat` (32-bit float, one
// plane per channel, by default); `fileFormat` is the format on disk. WAV, AIFF, AIFC,
// CAF and FLAC are read and written through libsndfile; M4A, MP4 and other media files
// are read (decoded whole when opened) through FFmpeg. A writer keeps the file's header
// current after every write, so a reader opened meanwhile sees every written frame.
// One object is used by one thread at a time; never on the render thread.
class AVAudioFile : public std::enable_shared_from_this<AVAudioFile> {
public:
    // Error codes of failed file operations (domain NSOSStatusErrorDomain).
    static constexpr std::int64_t kUnspecifiedError = 0x7768743F;       // 'wht?'
    static constexpr std::int64_t kUnsupportedFileTypeError = 0x7479703F;  // 'typ?'
    static constexpr std::int64_t kUnsupportedDataFormatError = 0x666D743F;  // 'fmt?'
    static constexpr std::int64_t kFileNotFoundError = -43;
    static constexpr std::int64_t kParameterError = -50;

    // Opens an existing file for reading with the standard processing format. Control thread.
    static std::expected<std::shared_ptr<AVAudioFile>, Error> forReading(const std::filesystem::path& url);

    // Opens for reading with a chosen processing format. Control thread.
    static std::expected<std::shared_ptr<AVAudioFile>, Error> forReading(
        const std::filesystem::path& url, AVAudioCommonFormat commonFormat, bool interleaved);

    // Creates or replaces a file for writing; the container follows the extension
    // (wav, aif, aiff, aifc, caf, flac), the encoding the settings. Control thread.
    static std::expected<std::shared_ptr<AVAudioFile>, Error> forWriting(const std::filesystem::path& url,
                                                                         const AVAudioSettings& settings);

    // As above with a chosen processing format. Control thread.
    static std::expected<std::shared_ptr<AVAudioFile>, Error> forWriting(
        const std::filesystem::path& url, const AVAudioSettings& settings, AVAudioCommonFormat commonFormat,
        bool interleaved);

    virtual ~AVAudioFile();
    AVAudioFile(const AVAudioFile&) = delete;
    AVAudioFile& operator=(const AVAudioFile&) = delete;

    // Calling thread, for all accessors below.
    const std::filesystem::path& url() const noexcept { return url_; }
    const AVAudioFormat& fileFormat() const noexcept { return fileFormat_; }
    const AVAudioFormat& processingFormat() const noexcept { return processingFormat_; }
    const AVAudioSettings& fileSettings() const noexcept { return fileSettings_; }
    bool isOpenForWriting() const noexcept { return writing_; }

    // Frames in the file; grows while writing.
    AVAudioFramePosition length() const noexcept;

    // The frame the next read or write starts at.
    AVAudioFramePosition framePosition() const noexcept { return position_; }
    void setFramePosition(AVAudioFramePosition position);

    // Reads from the position until the buffer is full or the file ends; the buffer's
    // frame length is the count read (0 at the end). A failed read is an error and
    // leaves in the buffer the frames read before the failure.
    std::expected<void, Error> readIntoBuffer(AVAudioPCMBuffer& buffer);

    // Reads at most `frames` frames.
    std::expected<void, Error> readIntoBuffer(AVAudioPCMBuffer& buffer, AVAudioFrameCount frames);

    // Writes the buffer's valid frames at the position; the buffer must be in the
    // processing format.
    std::expected<void, Error> writeFromBuffer(const AVAudioPCMBuffer& buffer);

    // Finishes the file; reading and writing fail afterwards. Calling twice does nothing.
    void close();

    // "<AVAudioFile: url, N frames>". Any thread.
    std::string platformDescription() const;

protected:
    AVAudioFile();

    // The steps of the factories, for subclasses that build themselves in place.
    std::expected<void, Error> initForReading(const std::filesystem::path& url, AVAudioCommonFormat commonFormat,
                                              bool interleaved);
    std::expected<void, Error> initForWriting(const std::filesystem::path& url, const AVAudioSettings& settings,
                                              AVAudioCommonFormat commonFormat, bool interleaved);

private:
    std::filesystem::path url_;
    AVAudioFormat fileFormat_;
    AVAudioFormat processingFormat_;
    AVAudioSettings fileSettings_;
    bool writing_ = false;
    AVAudioFramePosition position_ = 0;
    AVAudioFramePosition closedLength_ = 0;
    std::unique_ptr<platform::SoundFile> soundFile_;
    std::vector<std::vector<float>> decoded_;  // media files: the whole decoded content
    std::vector<float> interleaved_;           // scratch for conversions
};
