#pragma once

#include "platform/avfaudio/AVAssetExportSession.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The framework's audio file: a platform audio file with named base directories,
// constructors that create files from samples, facts about the file, lazily computed
// views of its content, processing into new files, asynchronous processing on a serial
// queue and asynchronous export.
//
// A file object is used by one thread at a time; the views are computed without a lock.
// Files created here stay on disk when the object is gone.
class VLAudioFile : public AVAudioFile {
public:
    // Where files are created and found.
    enum class BaseDirectory { temp, documents, resources, custom };

    // Container formats of an export; the text form is the case name and the extension.
    enum class ExportFormat { wav, aif, mp4, m4a, caf };

    using Channels = std::vector<std::vector<float>>;
    using Completion = std::function<void(std::shared_ptr<VLAudioFile>, std::optional<Error>)>;
    using Result = std::expected<std::shared_ptr<VLAudioFile>, Error>;

    // The audio-file error: domain "NSURLErrorDomain", code -3000, no user info. Any thread.
    static Error audioFileError();

    // As above with the library's or the platform's error as underlying error. Any thread.
    static Error audioFileError(const Error& underlying);

    // The path of `file` in `base` (see BaseDirectory). Names given by callers never
    // leave the directory: a name with a separator, "..", "." or NUL is refused with the
    // audio-file error. Any thread.
    static std::expected<std::string, Error> create(BaseDirectory base, const std::string& file, bool write);

    // --- constructors (control thread or the caller's queue)
    static Result forReading(const std::filesystem::path& url);
    static Result forReading(const std::filesystem::path& url, AVAudioCommonFormat commonFormat, bool interleaved);
    static Result forWriting(const std::filesystem::path& url, const AVAudioSettings& settings);
    static Result forWriting(const std::filesystem::path& url, const AVAudioSettings& settings,
                             AVAudioCommonFormat commonFormat, bool interleaved);
    // A new CAF file, open for writing, named `name` (a new UUID when none) + ".caf".
    static Result writeIn(BaseDirectory base, const std::optional<std::string>& name, const AVAudioSettings& settings);
    // An existing file of `base`, open for reading.
    static Result readFileName(const std::string& name, BaseDirectory base);
    // A new file holding the channels (cut to the first channel's length), open for writing.
    static Result createFileFromFloats(const Channels& channels, BaseDirectory base, const std::string& name);
    // A new file holding the buffer, open for writing.
    static Result fromAVAudioPCMBuffer(const AVAudioPCMBuffer& buffer, BaseDirectory base, const std::string& name);
    // A new silent stereo file of `samples` frames, open for reading.
    static Result silent(std::int64_t samples, BaseDirectory base, const std::string& name);

    // Deletes the audio files (wav, caf, aif, mp4, m4a) of the program's own temporary
    // folder. Control thread.
    static void cleanTempDirectory();

    // --- facts (calling thread)
    virtual std::int64_t samplesCount() const;
    virtual double sampleRate() const;
    virtual AVAudioChannelCount channelCount() const;
    virtual double duration() const;
    virtual bool interleaved() const;
    virtual bool standard() const;
    virtual std::string commonFormatString() const;
    virtual std::filesystem::path directoryPath() const;
    virtual std::string fileNamePlusExtension() const;
    virtual std::string fileName() const;
    virtual std::string fileExt() const;
    virtual std::string description() const;
    virtual std::optional<std::string> mimeType() const;

    // The text name of a common format ("PCMFormatFloat32", ...). Any thread.
    static std::string commonFormatName(AVAudioCommonFormat format);

    // --- views (calling thread; computed once, kept until a setter replaces them)
    virtual std::shared_ptr<AVURLAsset> internalAVAsset() const { return internalAVAsset_; }
    virtual std::shared_ptr<AVURLAsset> avAsset();
    virtual std::shared_ptr<AVAssetExportSession> currentExportSession() const { return currentExportSession_; }
    virtual void setCurrentExportSession(std::shared_ptr<AVAssetExportSession> session);
    // The samples, one array per channel; none when the buffer holds no float samples.
    virtual const std::optional<Channels>& floatChannelData();
    virtual void setFloatChannelData(std::optional<Channels> data);
    // The whole file in the processing format; a failed read is logged and keeps what was read.
    virtual std::shared_ptr<AVAudioPCMBuffer> pcmBuffer();
    virtual void setPcmBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer);
    // The peak level in decibels; the least positive normal float marks a silent file.
    virtual float maxLevel();
    virtual void setMaxLevel(float level);
    // True when the last whole-file read delivered fewer frames than the file holds.
    bool pcmBufferIsIncomplete() const noexcept { return pcmBufferIncomplete_; }

    // The time in seconds of the buffer's peak block, 0 when it has none. Any thread.
    static double findPeak(const AVAudioPCMBuffer& pcmBuffer);

    // --- processing into new files, opened for reading (calling thread)
    Result normalized(BaseDirectory base, const std::string& name, float newMaxLevel);
    Result reversed(BaseDirectory base, const std::string& name);
    Result appendedBy(const std::shared_ptr<VLAudioFile>& file, BaseDirectory base, const std::string& name);
    Result extracted(std::int64_t fromSample, std::int64_t toSample, BaseDirectory base, const std::string& name);

    // --- the same on the process-wide serial queue "VLAudioFileProcessQueue"; the
    // completion runs there once. Any thread except the render thread.
    void normalizeAsynchronously(BaseDirectory base, const std::string& name, float newMaxLevel, Completion handler);
    void reverseAsynchronously(BaseDirectory base, const std::string& name, Completion handler);
    void appendAsynchronously(std::shared_ptr<VLAudioFile> file, BaseDirectory base, const std::string& name,
                              Completion handler);
    void extractAsynchronously(std::int64_t fromSample, std::int64_t toSample, BaseDirectory base,
                               const std::string& name, Completion handler);
    static std::int64_t scheduledAsyncProcessesCount();
    static std::int64_t queuedAsyncProcessCount();
    static std::int64_t completedAsyncProcessesCount();

    // --- export into a new file; the callback runs once: at once on refusal, else on the
    // export's completion thread. Exports run one at a time in request order.
    void exportAsynchronously(const std::string& name, BaseDirectory base, ExportFormat exportFormat,
                              std::int64_t fromSample, std::int64_t toSample, Completion callback);

    // The text form of an export format ("wav", ...) and its platform file type. Any thread.
    static std::string exportFormatName(ExportFormat format);
    static const char* avFileType(ExportFormat format);

private:
    struct Token {
        explicit Token() = default;
    };

public:
    // Only the factories can name the token: a file is never made without arguments.
    explicit VLAudioFile(Token);

private:
    class ProcessFactory;
    class ExportFactory;
    class ExportSession;

    std::shared_ptr<AVURLAsset> internalAVAsset_;
    std::shared_ptr<AVAssetExportSession> currentExportSession_;
    std::optional<std::optional<Channels>> floatChannelData_;
    std::shared_ptr<AVAudioPCMBuffer> pcmBuffer_;
    std::optional<float> maxLevel_;
    bool pcmBufferIncomplete_ = false;
};
