/*
 * Creates, opens and fills audio files in a few base directories, and clears old audio out of the
 * temporary one. Writing by name resolves a path, opens the file for writing and, for the calls
 * that take samples, writes them in one go; reading by name resolves the path in the same way.
 * Failures come back as error values, and those raised here carry the URL error domain with the
 * cannot-create code. The silent-file factory is the exception among the writers: it closes what
 * it wrote and returns a file opened for reading.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr std::int64_t kCannotCreateFile = -3000;

}  // namespace

// Opens nothing; the factories construct the object first and then run one of the init methods,
// handing it out only if that succeeds.
VLAudioFile::VLAudioFile(Token) {}

Error VLAudioFile::audioFileError() { return Error(kURLErrorDomain, kCannotCreateFile); }

// Keeps the cause under the underlying-error key, so a caller sees the same domain and code but
// can still find what went wrong below.
Error VLAudioFile::audioFileError(const Error& underlying) {
    return Error(kURLErrorDomain, kCannotCreateFile,
                 {{NSUnderlyingErrorKey, std::make_shared<const Error>(underlying)}});
}

// Resolves a name to a path without creating anything. For the temporary and documents folders the
// name must be a plain file name, and the joined path is checked again to lie inside the folder.
std::expected<std::string, Error> VLAudioFile::create(BaseDirectory base, const std::string& file, bool write) {
    switch (base) {
        case BaseDirectory::temp: {
            if (!platform::isPlainFileName(file)) return std::unexpected(audioFileError());
            const std::string folder = platform::temporaryDirectory();
            const std::string path = folder + file;
            if (!platform::liesInside(path, folder)) return std::unexpected(audioFileError());
            return path;
        }
        case BaseDirectory::documents: {
            const auto folder = platform::documentDirectory();
            if (!folder || !platform::isPlainFileName(file)) return std::unexpected(audioFileError());
            const std::string path = folder->string() + "/" + file;
            if (!platform::liesInside(path, *folder)) return std::unexpected(audioFileError());
            return path;
        }
        case BaseDirectory::resources: {
            // Resources can only be read, so a request to write is refused before any lookup.
            if (write) return std::unexpected(audioFileError());
            const auto path = platform::resourcePath(file);
            if (!path) return std::unexpected(audioFileError());
            return path->string();
        }
        case BaseDirectory::custom:
            VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, "VLAudioFile: custom directory not implemented");
            return std::unexpected(audioFileError());
    }
    // Reached only by a value that matches no enumerator.
    return std::unexpected(audioFileError());
}

// Defaults to 32-bit float, non-interleaved processing, as the short writing overload does.
VLAudioFile::Result VLAudioFile::forReading(const std::filesystem::path& url) {
    return forReading(url, AVAudioCommonFormat::pcmFormatFloat32, false);
}

VLAudioFile::Result VLAudioFile::forReading(const std::filesystem::path& url, AVAudioCommonFormat commonFormat,
                                            bool interleaved) {
    auto file = std::make_shared<VLAudioFile>(Token{});
    if (auto ok = file->initForReading(url, commonFormat, interleaved); !ok) return std::unexpected(ok.error());
    return file;
}

VLAudioFile::Result VLAudioFile::forWriting(const std::filesystem::path& url, const AVAudioSettings& settings) {
    return forWriting(url, settings, AVAudioCommonFormat::pcmFormatFloat32, false);
}

VLAudioFile::Result VLAudioFile::forWriting(const std::filesystem::path& url, const AVAudioSettings& settings,
                                            AVAudioCommonFormat commonFormat, bool interleaved) {
    auto file = std::make_shared<VLAudioFile>(Token{});
    if (auto ok = file->initForWriting(url, settings, commonFormat, interleaved); !ok)
        return std::unexpected(ok.error());
    return file;
}

VLAudioFile::Result VLAudioFile::writeIn(BaseDirectory base, const std::optional<std::string>& name,
                                         const AVAudioSettings& settings) {
    // The extension is always appended: "take" becomes "take.caf", and "take.caf" would become
    // "take.caf.caf". Without a name a new UUID string is used.
    const std::string fileName = name.value_or(VLNewUUIDString()) + ".caf";
    auto path = create(base, fileName, true);
    if (!path) return std::unexpected(path.error());
    const std::filesystem::path url(*path);
    std::error_code ec;
    // The folder must exist already; it isn't created here.
    if (!std::filesystem::is_directory(url.parent_path(), ec)) return std::unexpected(audioFileError());
    // Works on a copy, so the caller's settings stay as they were.
    AVAudioSettings amended = settings;
    amended[AVLinearPCMIsNonInterleaved] = false;  // the file is always written interleaved
    auto file = forWriting(url, amended);
    if (!file) {
        VLLog("Couldn't create an VLAudioFile " + file.error().description());
        return std::unexpected(audioFileError(file.error()));
    }
    return file;
}

// Takes the name with its extension, since nothing is appended here as it is when writing. A file
// written as "take" is read back as "take.caf".
VLAudioFile::Result VLAudioFile::readFileName(const std::string& name, BaseDirectory base) {
    auto path = create(base, name, false);
    if (!path) return std::unexpected(path.error());
    return forReading(std::filesystem::path(*path));
}

VLAudioFile::Result VLAudioFile::createFileFromFloats(const Channels& channels, BaseDirectory base,
                                                      const std::string& name) {
    // No channels, or a later channel shorter than the first, cannot be written whole.
    if (channels.empty() || channels.size() > AudioBufferList::kMaxBuffers) return std::unexpected(audioFileError());
    // The first channel sets the length. With channels of 100 and 120 samples, 100 frames are
    // written and the last 20 samples are ignored; with 100 and 90 the call is refused.
    const std::size_t frames = channels[0].size();
    // A buffer's frame count is 32 bits wide, so a longer channel would be cut by the cast below.
    if (frames > 0xFFFFFFFFu) return std::unexpected(audioFileError());
    for (const auto& c : channels)
        if (c.size() < frames) return std::unexpected(audioFileError());
    const AVAudioFormat framework = VLSettings::audioFormat();
    AVAudioSettings settings = audioSettings(framework);
    // The data decides the channel count, while the sample rate and the other settings stay the
    // framework's.
    settings[AVNumberOfChannelsKey] = static_cast<std::int64_t>(channels.size());
    auto file = writeIn(base, name, settings);
    if (!file) return file;
    // No samples still gives a file, open for writing and empty.
    if (frames == 0) return file;
    // The standard format is deinterleaved float, which gives each channel its own pointer to copy
    // into.
    auto buffer = AVAudioPCMBuffer::create(
        AVAudioFormat::standardFormat(framework.sampleRate(), static_cast<AVAudioChannelCount>(channels.size())),
        static_cast<AVAudioFrameCount>(frames));
    if (!buffer) return std::unexpected(audioFileError());
    for (std::size_t c = 0; c < channels.size(); ++c)
        std::copy_n(channels[c].data(), frames, buffer->floatChannelData()[c]);
    // Capacity only reserves room; the frame length marks how many frames are valid and so must be
    // set before writing.
    buffer->setFrameLength(static_cast<AVAudioFrameCount>(frames));
    if (auto ok = (*file)->writeFromBuffer(*buffer); !ok) {
        VLLog("Cannot writeFromBuffer: " + ok.error().description());
        return std::unexpected(ok.error());
    }
    return file;
}

// The file's settings come from the framework's format, not from the buffer's.
VLAudioFile::Result VLAudioFile::fromAVAudioPCMBuffer(const AVAudioPCMBuffer& buffer, BaseDirectory base,
                                                      const std::string& name) {
    auto file = writeIn(base, name, audioSettings(VLSettings::audioFormat()));
    if (!file) return file;
    if (auto ok = (*file)->writeFromBuffer(buffer); !ok) {
        VLLog("ERROR VLAudioFile: cannot writeFromBuffer Error: " + ok.error().description());
        return std::unexpected(ok.error());
    }
    return file;
}

VLAudioFile::Result VLAudioFile::silent(std::int64_t samples, BaseDirectory base, const std::string& name) {
    if (samples < 0) {
        VLLog("ERROR VLAudioFile: cannot create silent VLAUdioFile with negative samples count");
        return std::unexpected(audioFileError());
    }
    // Two channels of zeros when there are samples; for 0 samples the file is only created, with
    // the framework's channel count.
    Result created = samples > 0
                         ? createFileFromFloats(Channels(2, std::vector<float>(static_cast<std::size_t>(samples))), base, name)
                         : writeIn(base, name, audioSettings(VLSettings::audioFormat()));
    if (!created) return created;
    // The URL is copied first, then the writer is closed so that the file is complete on disk
    // before it is opened again for reading.
    const auto url = (*created)->url();
    (*created)->close();
    return forReading(url);
}

// Works by extension alone: a file of a listed type goes, whichever code put it there. A file that
// can't be deleted is logged and the rest go on.
void VLAudioFile::cleanTempDirectory() {
    const std::string folder = platform::temporaryDirectory();
    std::vector<std::string> names;
    std::error_code ec;
    // Names are gathered before anything is deleted, because whether a directory iterator notices
    // removals made during the walk is unspecified. An error at opening or at any step ends the
    // loop and leaves its code for the check below, so nothing is deleted from a partial listing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) {
        VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, "Couldn't access Temp Directory " + ec.message());
        return;
    }
    int deleted = 0;
    for (const std::string& name : names) {
        std::string lower = name;
        // Lowercased for the comparison only, so "Take.WAV" matches while the original name is
        // used for the path. The unsigned parameter matters because tolower is undefined for
        // negative values other than EOF.
        std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const bool audio = std::ranges::any_of(std::vector<std::string>{".wav", ".caf", ".aif", ".mp4", ".m4a"},
                                               [&](const std::string& e) { return lower.ends_with(e); });
        if (!audio) continue;
        // Only plain files of the program's own folder; never a folder or what a link points to.
        const std::filesystem::path path = folder + "/" + name;
        std::error_code kind;
        const auto status = std::filesystem::symlink_status(path, kind);
        // An entry whose status can't be read is skipped as well, without a log line.
        if (kind || std::filesystem::is_directory(status)) continue;
        std::error_code removal;
        // Removal also returns false, with no error set, when the file has vanished since the
        // listing; that case takes the failure branch and isn't counted.
        if (std::filesystem::remove(path, removal)) {
            ++deleted;
            VLLogTo(VLLogCategory::fileHandling(), OSLogType::info, "\"" + name + "\" deleted.");
        } else {
            VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
                    "Couldn't delete " + name + " from Temp Directory " + removal.message());
        }
    }
    VLLogTo(VLLogCategory::fileHandling(), OSLogType::error, std::to_string(deleted) + " files deleted");
}
