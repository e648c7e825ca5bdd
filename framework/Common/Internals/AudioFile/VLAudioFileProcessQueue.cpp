/*
 * Runs normalizing, reversing, appending and extracting in the background, one job at a time, and
 * counts the jobs. Each public method wraps its synchronous counterpart in a function object and
 * passes it with a set of log texts to ProcessFactory::schedule, which numbers the request and
 * puts it on the serial queue. The job runs the work, takes its number off the list, logs the
 * outcome and calls the handler. The mutex guards just the numbers, so the counts can be read
 * while a job is running.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <algorithm>
#include <mutex>

namespace {

// The texts of one kind of request.
struct ProcessTexts {
    const char* function;
    const char* beginning;
    const char* completed;
    const char* failed;
    const char* separator;
    const char* unknown;
    bool plainCompleted;  // the reverse form: no quote marks, no blanks
};

const ProcessTexts kNormalize{"queueNormalizeAsyncProcess(sourceFile:baseDir:name:newMaxLevel:completionHandler:)",
                              "Beginning Normalizing file ", "Completed Normalizing file ", "Failed Normalizing file ",
                              " -> ", "An Async Process unknown error occurred", false};
const ProcessTexts kReverse{"queueReverseAsyncProcess(sourceFile:baseDir:name:completionHandler:)",
                            "Beginning Reversing file ", "Completed Reversing file", "Failed Reversing file ", " -> ",
                            "Ans Async Process unknown error occurred", true};
const ProcessTexts kAppend{"queueAppendAsyncProcess(sourceFile:appendedFile:baseDir:name:completionHandler:)",
                           "Beginning Appending file ", "Completed Appending file ", "Failed Appending file ", " ->",
                           "Ans Async Process unknown error occurred", false};
const ProcessTexts kExtract{"queueExtractAsyncProcess(sourceFile:fromSample:toSample:baseDir:name:completionHandler:)",
                            "Beginning Extracting from file ", "Completed Extracting from file ",
                            "Failed Extracting from file ", " -> ", "Ans Async Process unknown error occurred", false};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The process-wide state of asynchronous processing: request numbers and the serial queue.
class VLAudioFile::ProcessFactory {
public:
    static ProcessFactory& shared() {
        static ProcessFactory factory;
        return factory;
    }

    // The texts are captured by reference and used after this call has returned, so they must have
    // static storage, as the four constants above do.
    void schedule(const ProcessTexts& texts, std::shared_ptr<VLAudioFile> source,
                  std::function<Result(VLAudioFile&)> work, Completion handler) {
        std::int64_t number;
        {
            std::lock_guard lock(mutex_);
            // Numbers start at 0 and have no gaps, so lastProcessID_ is both the next number and
            // the count of requests made so far.
            number = lastProcessID_++;
            processIDs_.push_back(number);
        }
        // Submitted after the lock is released, so two threads may enqueue in another order than
        // their numbers. The job holds the source pointer, which keeps the file alive while it is
        // worked on.
        processQueue_->async([this, &texts, source = std::move(source), work = std::move(work),
                              handler = std::move(handler), number] {
            const std::string n = std::to_string(number);
            const std::string s = source->fileNamePlusExtension();
            log(texts, texts.beginning + quoted(s) + " (process #" + n + ")");
            // Runs without the mutex: the work may take long, and neither the counts nor new
            // requests should wait for it.
            Result result = work(*source);
            {
                std::lock_guard lock(mutex_);
                // Removed by value, since the number need not be the first in the list, and before
                // the handler runs, so a handler that reads the counts finds its own request
                // completed.
                std::erase(processIDs_, number);
            }
            std::shared_ptr<VLAudioFile> file;
            std::optional<Error> error;
            // There are three outcomes: a file, an error, or success with a null pointer, which is
            // turned into the unknown error. The handler thus receives either a file or an error,
            // never both.
            if (result && *result) {
                file = *result;
                const std::string r = file->fileNamePlusExtension();
                if (texts.plainCompleted)
                    log(texts, texts.completed + s + "->" + r + "(process #" + n + ")");
                else
                    log(texts, texts.completed + quoted(s) + texts.separator + quoted(r) + " (process #" + n + ")");
            } else if (!result) {
                error = result.error();
                log(texts, texts.failed + quoted(s) + texts.separator + "Error: " + quoted(error->localizedDescription()) +
                               " (process #" + n + ")");
            } else {
                error = Error::withDescription("VLAudioFile ASync Process Unknown Error", 0, texts.unknown, texts.unknown);
                log(texts, texts.failed + quoted(s) + texts.separator + "Unknown Error (process #" + n + ")");
            }
            // Runs on the serial queue, so the next job waits until the handler returns.
            if (handler) handler(file, error);
        });
    }

    std::int64_t scheduled() {
        std::lock_guard lock(mutex_);
        return lastProcessID_;
    }
    // Includes the job at work, whose number stays listed until its work has returned.
    std::int64_t queued() {
        std::lock_guard lock(mutex_);
        return static_cast<std::int64_t>(processIDs_.size());
    }
    // With 5 requests made and 2 still listed, 3 are completed; failed ones count too.
    std::int64_t completed() {
        std::lock_guard lock(mutex_);
        return lastProcessID_ - static_cast<std::int64_t>(processIDs_.size());
    }

private:
    ProcessFactory() : processQueue_(std::make_shared<DispatchQueue>("VLAudioFileProcessQueue")) {}

    static void log(const ProcessTexts& texts, const std::string& message) {
        VLLogWrite(__FILE__, texts.function, __LINE__, VLLogCategory::general(), OSLogType::info, message);
    }

    std::mutex mutex_;
    std::vector<std::int64_t> processIDs_;
    std::int64_t lastProcessID_ = 0;
    std::shared_ptr<DispatchQueue> processQueue_;
};

void VLAudioFile::normalizeAsynchronously(BaseDirectory base, const std::string& name, float newMaxLevel,
                                          Completion handler) {
    // shared_from_this needs the file to be owned by a shared_ptr already. The lambda copies the
    // name, so the caller's string may go away as soon as this returns.
    ProcessFactory::shared().schedule(
        kNormalize, std::static_pointer_cast<VLAudioFile>(shared_from_this()),
        [=](VLAudioFile& f) { return f.normalized(base, name, newMaxLevel); }, std::move(handler));
}

void VLAudioFile::reverseAsynchronously(BaseDirectory base, const std::string& name, Completion handler) {
    ProcessFactory::shared().schedule(
        kReverse, std::static_pointer_cast<VLAudioFile>(shared_from_this()),
        [=](VLAudioFile& f) { return f.reversed(base, name); }, std::move(handler));
}

void VLAudioFile::appendAsynchronously(std::shared_ptr<VLAudioFile> file, BaseDirectory base, const std::string& name,
                                       Completion handler) {
    // The lambda's copy of the pointer keeps the appended file alive until the job has run.
    ProcessFactory::shared().schedule(
        kAppend, std::static_pointer_cast<VLAudioFile>(shared_from_this()),
        [=](VLAudioFile& f) { return f.appendedBy(file, base, name); }, std::move(handler));
}

void VLAudioFile::extractAsynchronously(std::int64_t fromSample, std::int64_t toSample, BaseDirectory base,
                                        const std::string& name, Completion handler) {
    ProcessFactory::shared().schedule(
        kExtract, std::static_pointer_cast<VLAudioFile>(shared_from_this()),
        [=](VLAudioFile& f) { return f.extracted(fromSample, toSample, base, name); }, std::move(handler));
}

std::int64_t VLAudioFile::scheduledAsyncProcessesCount() { return ProcessFactory::shared().scheduled(); }
std::int64_t VLAudioFile::queuedAsyncProcessCount() { return ProcessFactory::shared().queued(); }
std::int64_t VLAudioFile::completedAsyncProcessesCount() { return ProcessFactory::shared().completed(); }
