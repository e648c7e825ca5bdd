/*
 * Runs the asynchronous processing queue of VLAudioFile through one sequence of requests and
 * checks their order, the counters, the errors and the log. Requests are made from the test's
 * thread, and each completion stores its result in a Completions object together with the queue's
 * counters. The test blocks in waitFor until five entries have arrived, then compares them with
 * the order of the requests. The expected counts are absolute, so no other asynchronous process
 * may have run earlier in the same program.
 */
#include "AudioFileFixtures.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using fixtures::AudioFileTest;
using Base = VLAudioFile::BaseDirectory;

// Collects completions from the processing queue and waits for them.
struct Completions {
    struct Entry {
        std::string name;
        std::shared_ptr<VLAudioFile> file;
        std::optional<Error> error;
        // Read inside the completion, so they show the counters while that completion is running.
        std::int64_t scheduled, queued, completed;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;

    // The callback keeps a plain pointer to this object, which therefore has to outlive the
    // pending requests.
    VLAudioFile::Completion handler(std::string name) {
        return [this, name](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
            std::lock_guard lock(mutex);
            entries.push_back({name, std::move(file), std::move(error), VLAudioFile::scheduledAsyncProcessesCount(),
                               VLAudioFile::queuedAsyncProcessCount(), VLAudioFile::completedAsyncProcessesCount()});
            changed.notify_all();
        };
    }
    // The predicate is tested before the first sleep, so completions that arrived earlier count
    // too. False means 20 seconds passed without enough entries.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return entries.size() >= count; });
    }
};

using VLAudioFileProcessQueueTest = AudioFileTest;

// The counters are process-wide, so one test walks through the whole life of the queue.
TEST_F(VLAudioFileProcessQueueTest, requestsRunInOrderWithCountersLogsAndErrors) {
    EXPECT_EQ(VLAudioFile::scheduledAsyncProcessesCount(), 0);
    EXPECT_EQ(VLAudioFile::queuedAsyncProcessCount(), 0);
    EXPECT_EQ(VLAudioFile::completedAsyncProcessesCount(), 0);

    auto take = fixtures::cafFile(fixtures::ramp(200, 2), "take");
    auto other = fixtures::cafFile(fixtures::ramp(50, 2), "other");
    Completions done;
    take->normalizeAsynchronously(Base::temp, "norm", 0, done.handler("normalize"));
    take->extractAsynchronously(20, 20, Base::temp, "bad", done.handler("extract"));  // fails
    take->reverseAsynchronously(Base::temp, "rev", done.handler("reverse"));
    // Checked before the append request, whose completion schedules one more and would make this
    // number depend on timing.
    EXPECT_EQ(VLAudioFile::scheduledAsyncProcessesCount(), 3);
    take->appendAsynchronously(other, Base::temp, "joined", [&](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
        done.handler("append")(file, error);
        // A request made from a completion joins the end of the queue.
        take->extractAsynchronously(0, 10, Base::temp, "late", done.handler("late"));
    });
    ASSERT_TRUE(done.waitFor(5));

    std::vector<std::string> order;
    for (const auto& e : done.entries) order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<std::string>{"normalize", "extract", "reverse", "append", "late"}));

    const auto& normalize = done.entries[0];
    ASSERT_TRUE(normalize.file);
    EXPECT_FALSE(normalize.error);
    EXPECT_EQ(normalize.file->fileNamePlusExtension(), "norm.caf");
    // A process is counted as completed before its completion is called. Later requests may still
    // be coming in here, so the queued count is compared with the scheduled one instead of a fixed
    // number.
    EXPECT_EQ(normalize.completed, 1);
    EXPECT_EQ(normalize.queued, normalize.scheduled - 1);

    const auto& failed = done.entries[1];
    EXPECT_FALSE(failed.file);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, -3000);
    // A failed process also counts as completed, and the queue goes on to the next one.
    EXPECT_EQ(failed.completed, 2);

    EXPECT_EQ(done.entries[2].file->samplesCount(), 200);
    EXPECT_EQ(done.entries[3].file->samplesCount(), 250);
    EXPECT_EQ(done.entries[4].file->samplesCount(), 10);
    EXPECT_EQ(done.entries[4].scheduled, 5);
    EXPECT_EQ(VLAudioFile::queuedAsyncProcessCount(), 0);
    EXPECT_EQ(VLAudioFile::completedAsyncProcessesCount(), 5);

    // Process numbers in the log start at 0, so the fifth request would be #4.
    EXPECT_TRUE(logged("Beginning Normalizing file \"take.caf\" (process #0)"));
    EXPECT_TRUE(logged("Completed Normalizing file \"take.caf\" -> \"norm.caf\" (process #0)"));
    EXPECT_TRUE(logged("Failed Extracting from file \"take.caf\" -> Error: \""));
    EXPECT_TRUE(logged("(process #1)"));
    EXPECT_TRUE(logged("Completed Reversing filetake.caf->rev.caf(process #2)"));
    EXPECT_TRUE(logged("Completed Appending file \"take.caf\" ->\"joined.caf\" (process #3)"));
    EXPECT_TRUE(logged("queueNormalizeAsyncProcess(sourceFile:baseDir:name:newMaxLevel:completionHandler:)"));
}

}  // namespace
