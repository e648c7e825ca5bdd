/*
 * Turns a request to export a frame range of an audio file into a platform export session and runs
 * such sessions one after another. exportAsynchronously checks formats, range and target, and on a
 * refusal calls the callback at once with an error; otherwise it configures a session and hands it
 * to ExportFactory. The factory keeps running and waiting sessions in one process-wide table,
 * guarded by a mutex together with the busy flag and the ids. Its completion handler reports the
 * finished session to the caller and only then starts the next, so the chain continues until the
 * table is empty.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <mutex>

namespace {

constexpr const char* kRequestFunction = "exportAsynchronously(name:baseDir:exportFormat:fromSample:toSample:callback:)";
constexpr const char* kQueueFunction = "queueExportSession(session:)";
constexpr const char* kCompletionFunction = "completionHandler()";

// __LINE__ here is the line of this helper, so entries are told apart by the function text and the
// message, not by the line.
void logAs(const char* function, const std::string& message) {
    VLLogWrite(__FILE__, function, __LINE__, VLLogCategory::general(), OSLogType::info, message);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string VLAudioFile::exportFormatName(ExportFormat format) {
    switch (format) {
        case ExportFormat::wav: return "wav";
        case ExportFormat::aif: return "aif";
        case ExportFormat::mp4: return "mp4";
        case ExportFormat::m4a: return "m4a";
        case ExportFormat::caf: return "caf";
    }
    return "wav";
}

const char* VLAudioFile::avFileType(ExportFormat format) {
    switch (format) {
        case ExportFormat::wav: return AVFileTypeWAVE;
        case ExportFormat::aif: return AVFileTypeAIFF;
        // Both names share one platform type, so an mp4 export differs from an m4a one only in the
        // file's extension.
        case ExportFormat::mp4:
        case ExportFormat::m4a: return AVFileTypeAppleM4A;
        case ExportFormat::caf: return AVFileTypeCoreAudioFormat;
    }
    return AVFileTypeWAVE;
}

// One prepared export: the platform session, its number and the caller's callback.
class VLAudioFile::ExportSession {
public:
    ExportSession(std::shared_ptr<AVAssetExportSession> session, std::int64_t id, Completion callback)
        : avAssetExportSession(std::move(session)), id(id), callback(std::move(callback)) {}
    std::shared_ptr<AVAssetExportSession> avAssetExportSession;
    std::int64_t id;
    Completion callback;
};

// Runs the prepared exports one at a time, in id order.
class VLAudioFile::ExportFactory {
public:
    // Gives the session the next id and stores it, as one step; starts it when idle.
    static void queueExportSession(std::shared_ptr<AVAssetExportSession> platformSession, Completion callback) {
        std::shared_ptr<ExportSession> toStart;
        std::int64_t id;
        bool busy;
        {
            std::lock_guard lock(mutex());
            id = nextSessionID()++;
            auto session = std::make_shared<ExportSession>(std::move(platformSession), id, std::move(callback));
            sessionsByID()[id] = session;
            // The flag is read and set under the same lock as the insertion, so of two requests
            // arriving together just one finds the factory idle and starts. The other stays in the
            // table for completionHandler to pick up.
            busy = isBusy();
            if (!busy) {
                isBusy() = true;
                activeSessionID() = id;
                toStart = session;
            }
        }
        if (busy) {
            logAs(kQueueFunction, "ExportFactory: is busy");
            logAs(kQueueFunction, "ExportFactory: Queuing session #" + std::to_string(id));
            return;
        }
        logAs(kQueueFunction, "ExportFactory: exporting session #" + std::to_string(id));
        // Started after the lock is released: completionHandler takes the same mutex, so a
        // completion arriving on this thread before the call returns would otherwise deadlock.
        toStart->avAssetExportSession->exportAsynchronously(&completionHandler);
    }

    // The completion of every platform export the factory starts.
    static void completionHandler() {
        std::shared_ptr<ExportSession> finished;
        std::int64_t active;
        {
            std::lock_guard lock(mutex());
            // The platform's completion carries no argument, so the active id tells which session
            // ended. It cannot change meanwhile: while the busy flag is set, only this handler
            // writes it.
            active = activeSessionID();
            const auto it = sessionsByID().find(active);
            if (it != sessionsByID().end()) finished = it->second;
        }
        if (!finished) {
            logAs(kCompletionFunction, "ExportFactory: Error : sessionId: " + std::to_string(active) + " doesn't exist");
            return;
        }
        // The callback runs with no lock held and with the factory still marked busy. A callback
        // that requests another export therefore queues it without deadlock, and the block at the
        // end picks it up.
        const auto& platform = *finished->avAssetExportSession;
        const auto status = platform.status();
        if (status == AVAssetExportSessionStatus::failed || status == AVAssetExportSessionStatus::cancelled) {
            // A failed or cancelled export always reports an error.
            finished->callback(nullptr, platform.error().value_or(audioFileError()));
        } else if (const auto output = platform.outputURL(); !output) {
            logAs(kCompletionFunction, "ERROR VLAudioFile export: outputURL is nil");
            finished->callback(nullptr, audioFileError());
        } else if (auto file = VLAudioFile::forReading(*output)) {
            finished->callback(*file, std::nullopt);
        } else {
            finished->callback(nullptr, file.error());
        }
        logAs(kCompletionFunction, "ExportFactory: session #" + std::to_string(finished->id) + " Completed");

        std::shared_ptr<ExportSession> next;
        {
            std::lock_guard lock(mutex());
            // The local pointer keeps the finished session alive after it leaves the table. With
            // ids 4, 5 and 6 stored and 4 active, erasing 4 leaves 5 first, and 5 becomes active.
            sessionsByID().erase(active);
            if (!sessionsByID().empty()) {
                // Ids are handed out consecutively; the lowest waiting one is the next.
                next = sessionsByID().begin()->second;
                activeSessionID() = next->id;
            } else {
                // Cleared under the lock that found the table empty, so a request arriving at this
                // moment is either seen here or finds the factory idle and starts itself.
                isBusy() = false;
            }
        }
        if (next) {
            logAs(kCompletionFunction, "ExportFactory: exporting session #" + std::to_string(next->id));
            next->avAssetExportSession->exportAsynchronously(&completionHandler);
        } else {
            logAs(kCompletionFunction, "ExportFactory: All exports have been completed");
        }
    }

private:
    // Kept for the life of the process: an export thread may still finish while it ends.
    static std::mutex& mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::map<std::int64_t, std::shared_ptr<ExportSession>>& sessionsByID() {
        static auto* table = new std::map<std::int64_t, std::shared_ptr<ExportSession>>;
        return *table;
    }
    static bool& isBusy() {
        static bool busy = false;
        return busy;
    }
    static std::int64_t& activeSessionID() {
        static std::int64_t id = 0;
        return id;
    }
    static std::int64_t& nextSessionID() {
        static std::int64_t id = 0;
        return id;
    }
};

void VLAudioFile::exportAsynchronously(const std::string& name, BaseDirectory base, ExportFormat exportFormat,
                                       std::int64_t fromSample, std::int64_t toSample, Completion callback) {
    // Every refusal goes through here and ends the request before it is queued. The callback runs
    // on the calling thread; an empty one is skipped.
    auto refuse = [&](std::optional<std::string> message, Error error = audioFileError()) {
        if (message) logAs(kRequestFunction, *message);
        if (callback) callback(nullptr, std::move(error));
    };
    // Cleared first, so a request refused early does not leave an earlier session showing. A
    // session already queued lives on through the factory's own pointer.
    setCurrentExportSession(nullptr);

    const std::string written = fileExt();
    std::string extension = written;
    // Lower case lets TAKE.WAV match wav; the unsigned char parameter keeps tolower defined for
    // bytes above 127.
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string format = exportFormatName(exportFormat);
    const bool compressedSource = extension == "m4a" || extension == "mp4";
    const bool pcmSource = extension == "wav" || extension == "aif" || extension == "caf";
    if (!compressedSource && !pcmSource)
        return refuse("ERROR: VLAudioFile \"." + extension + "\" is not supported for export.");
    const bool compressedOutput = exportFormat == ExportFormat::m4a || exportFormat == ExportFormat::mp4;
    if (compressedSource && !compressedOutput)
        return refuse("ERROR VLAudioFile: cannot export from ." + written + " to ." + format);
    // Only PCM to m4a or mp4 selects the encoding preset; the other allowed pairs, such as m4a to
    // mp4 or wav to caf, use passthrough.
    const char* preset = pcmSource && compressedOutput ? AVAssetExportPresetAppleM4A : AVAssetExportPresetPassthrough;

    // Frame range; negative bounds are refused.
    const std::int64_t count = samplesCount();
    if (fromSample < 0 || toSample < 0) return refuse("ERROR VLAudioFile export: In time must be less than Out time");
    // Bounds past the end are cut to the length, and a toSample of 0 means the end of the file.
    // With 1000 frames, 200 to 0 gives 200 to 1000, while 1200 to 1500 becomes 1000 to 1000 and is
    // refused, as is any range of an empty file.
    const std::int64_t first = std::min(fromSample, count);
    const std::int64_t end = toSample == 0 ? count : std::min(toSample, count);
    if (first >= end) return refuse("ERROR VLAudioFile export: In time must be less than Out time");
    const double rate = sampleRate();
    // Written as a negation so that NaN is refused too; the upper limit keeps the later cast to a
    // 32-bit timescale in range.
    if (!(rate >= 1) || rate > std::numeric_limits<std::int32_t>::max()) return refuse(std::nullopt);

    auto asset = std::make_shared<AVURLAsset>(std::filesystem::path(url().string()));
    auto session = AVAssetExportSession::create(asset, preset);
    if (!session) return refuse("ERROR export: cannot create AVAssetExportSession");
    logAs(kRequestFunction, "internalExportSession session created");
    setCurrentExportSession(session);

    const std::string fileName = name.ends_with(format) ? name : name + "." + format;
    // The name never leaves the chosen folder.
    if (!platform::isPlainFileName(fileName)) return refuse("ERROR export: invalid file name " + quoted(fileName));
    std::filesystem::path output;
    switch (base) {
        case BaseDirectory::temp: output = std::filesystem::path(platform::temporaryDirectory()) / fileName; break;
        case BaseDirectory::documents: {
            const auto documents = platform::documentDirectory();
            if (!documents) return refuse(std::nullopt);
            output = *documents / fileName;
            break;
        }
        case BaseDirectory::resources: return refuse("ERROR export: cannot create a file in applications resources");
        case BaseDirectory::custom: output = url().parent_path() / fileName; break;
    }
    std::error_code ec;
    if (!std::filesystem::exists(output.parent_path(), ec))
        return refuse("ERROR export: directory " + quoted(output.parent_path().string()) + " doesn't exist");
    if (!platform::liesInside(output, output.parent_path()))
        return refuse("ERROR export: invalid file name " + quoted(fileName));
    if (std::filesystem::exists(output, ec)) {
        // The export never deletes its own source, and replaces an existing output only
        // once it has succeeded.
        if (std::filesystem::equivalent(output, url(), ec))
            return refuse("ERROR export: the output file is the source file " + quoted(output.string()));
        logAs(kRequestFunction, "Export: Output file already exists, it is replaced when the export succeeds");
    }
    session->setOutputURL(output);
    logAs(kRequestFunction, "Exporting to " + output.string());
    session->setOutputFileType(avFileType(exportFormat));
    // With the sample rate as timescale, frame numbers serve directly as time values: at 44100,
    // frames 44100 to 132300 mean 1 s to 3 s.
    const auto timescale = static_cast<std::int32_t>(rate);
    session->setTimeRange(CMTimeRangeFromTimeToTime(CMTimeMake(first, timescale), CMTimeMake(end, timescale)));
    ExportFactory::queueExportSession(std::move(session), std::move(callback));
}
