/*
 * Tests a recorder that cuts time windows out of a node's audio and delivers each as a file of its
 * own. Except in the last test, buffers are passed to audioTap directly, stamped with a timeline
 * position and filled with numbered samples, so the recorded values show exactly which frames were
 * kept. The recorder is started 100 s ahead to keep real time out of the way. Results arrive
 * through completions, and the file exists only while its completion runs, so the collector reads
 * it there.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/AudioTimeHelpers.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipRecorder.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "ClipFixtures.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Tapped buffers in these tests run at 1600 Hz: 1/16 s is 100 frames, and every position
// used is exact in binary and in nanoseconds.
constexpr double kRate = 1600;

// What a clip's completion saw, with the file's left channel read while it existed.
struct Delivery {
    // Kept apart from clip and error so that a completion that did not run can be told from one
    // that failed.
    bool delivered = false;
    std::optional<ClipRecording> clip;
    std::optional<Error> error;
    std::vector<float> left;
    std::optional<AVAudioFormat> fileFormat;
    std::string fileType;
};

VLClipRecorder::Completion collect(const std::shared_ptr<Delivery>& into) {
    // The lambda shares ownership of the record, so a late completion still has somewhere to
    // write.
    return [into](ClipRecordingResult result) {
        into->delivered = true;
        if (!result) {
            into->error = result.error();
            return;
        }
        into->clip = *result;
        // The file has to be read inside the completion, since it is gone once that returns. If it
        // cannot be opened, the format stays empty.
        auto file = VLAudioFile::forReading(result->url);
        if (!file) return;
        into->fileFormat = (*file)->fileFormat();
        into->fileType = (*file)->fileExt();
        auto buffer = (*file)->pcmBuffer();
        if (buffer) into->left.assign(buffer->floatChannelData()[0], buffer->floatChannelData()[0] + buffer->frameLength());
    };
}

class VLClipRecorderTest : public playertest::PlayerGraph {
protected:
    void SetUp() override {
        PlayerGraph::SetUp();
        play(source->outputNode());
        render(); // the node has a render time before the recorder taps it
        recorder = VLClipRecorder::create(source);
    }
    void TearDown() override {
        // The recorder taps a node of the graph, so it is let go before the graph is taken down.
        recorder.reset();
        PlayerGraph::TearDown();
    }
    // A buffer of `frames` frames whose frame i holds (first + i) / 32768, exact in 16 bits.
    static std::shared_ptr<AVAudioPCMBuffer> numberedBuffer(int first, AVAudioFrameCount frames) {
        auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(kRate, 2), frames);
        // A new buffer has capacity but a length of 0, so without this it would count as empty.
        buffer->setFrameLength(frames);
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c) buffer->floatChannelData()[c][i] = static_cast<float>(first + static_cast<int>(i)) / 32768.0f;
        return buffer;
    }
    // Taps 400 frames (a quarter second) starting at timeline position `quarter` / 4.
    void tapQuarter(int quarter) {
        // Sample numbers equal timeline frames at 1600 Hz: quarter 2 starts at 0.5 s and holds 800
        // to 1199. The conversion needs a started recorder. A failed assertion here leaves just
        // this helper, not the test.
        auto when = recorder->audioTime(quarter * 0.25);
        ASSERT_TRUE(when);
        recorder->audioTap(numberedBuffer(quarter * 400, 400), *when);
    }
    // Computes values the same way as numberedBuffer, so recordings can be compared for exact
    // equality.
    static std::vector<float> numbers(int first, int count) {
        std::vector<float> out;
        for (int i = 0; i < count; ++i) out.push_back(static_cast<float>(first + i) / 32768.0f);
        return out;
    }

    std::shared_ptr<VLClipRecorder> recorder;
};

} // namespace

TEST_F(VLClipRecorderTest, RefusesWindowsThatAreEmptyNegativeOrOver) {
    struct Case { const char* name; double time, duration; };
    for (const auto& c : {Case{"no duration", 0, 0}, Case{"negative time", -1, 1}, Case{"negative duration", 1, -1}}) {
        auto result = recorder->recordClip(c.time, c.duration, nullptr, [](ClipRecordingResult) {});
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(isClipRecordingError(result.error(), ClipRecordingError::invalidParameters)) << c.name;
        EXPECT_EQ(result.error().localizedDescription(), "Invalid Parameters");
    }
    // The window runs from 5 to 7. At 8 it is over and refused; at 6 it is partly past and still
    // accepted, even though the recorder has not been started.
    recorder->setCurrentTime(8);
    EXPECT_FALSE(recorder->recordClip(5, 2, nullptr, [](ClipRecordingResult) {}));
    EXPECT_FALSE(recorder->isRecording());
    recorder->setCurrentTime(6);
    EXPECT_TRUE(recorder->recordClip(5, 2, nullptr, [](ClipRecordingResult) {}));
    EXPECT_TRUE(recorder->isRecording());
}

TEST_F(VLClipRecorderTest, EachClipGetsExactlyTheFramesOfItsWindowInItsOwnFile) {
    struct Case { const char* name; double time, duration; int firstFrame, frames; double startTime; };
    // Multiply by 1600 for frames. The first window is 400 to 1200, ending where the buffer of
    // quarter 2 ends; the third is 1700 to 1900, inside the buffer of 1600 to 2000. The last would
    // span 100 to 2100, but it is asked for after four quarters, so it begins at 1600, 1.0 s, and
    // keeps 500 frames.
    const Case cases[] = {
        {"overlapping first, ending with a buffer", 0.25, 0.5, 400, 800, 0.25},
        {"overlapping second", 0.5, 0.5, 800, 800, 0.5},
        {"inside one buffer", 1.0625, 0.125, 1700, 200, 1.0625},
        {"asked once its start has passed", 0.0625, 1.25, 1600, 500, 1.0},
    };
    // Started far ahead, so that the timeline's present lies before every window.
    recorder->start(offset(audioTimeNow(), 100.0));
    ASSERT_TRUE(recorder->isStarted());
    std::vector<std::shared_ptr<Delivery>> deliveries;
    auto ask = [&](const Case& c) {
        deliveries.push_back(std::make_shared<Delivery>());
        ASSERT_TRUE(recorder->recordClip(c.time, c.duration, nullptr, collect(deliveries.back())));
    };
    for (int i = 0; i < 3; ++i) ask(cases[i]);
    // These quarters cover 0 to 1 s and complete the first two windows. The third is still waiting
    // when the fourth is asked for.
    for (int quarter = 0; quarter < 4; ++quarter) tapQuarter(quarter);
    ask(cases[3]);
    for (int quarter = 4; quarter < 8; ++quarter) tapQuarter(quarter);

    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        const auto& d = *deliveries[i];
        const auto& c = cases[i];
        ASSERT_TRUE(d.delivered && d.clip) << c.name << (d.error ? d.error->localizedDescription() : "");
        EXPECT_DOUBLE_EQ(d.clip->startTime, c.startTime) << c.name;
        EXPECT_DOUBLE_EQ(d.clip->duration, c.frames / kRate) << c.name;
        // Equality is exact because n / 32768 survives the 16-bit file without rounding.
        EXPECT_EQ(d.left, numbers(c.firstFrame, c.frames)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(d.clip->url)) << c.name; // gone once delivered
        EXPECT_EQ(d.clip->url.parent_path(), std::filesystem::path(platform::temporaryDirectory()).parent_path());
        EXPECT_EQ(d.clip->url.extension(), ".caf");
        ASSERT_TRUE(d.fileFormat) << c.name;
        EXPECT_EQ(d.fileFormat->commonFormat(), AVAudioCommonFormat::pcmFormatInt16) << c.name;
        EXPECT_TRUE(d.fileFormat->isInterleaved()) << c.name;
    }
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(VLClipRecorderTest, StartingAndStoppingEndPendingClipsWithTheirReasons) {
    // Nothing happens while not started.
    bool stopped = false;
    recorder->stop([&] { stopped = true; });
    EXPECT_FALSE(stopped);

    auto over = std::make_shared<Delivery>();
    auto half = std::make_shared<Delivery>();
    auto never = std::make_shared<Delivery>();
    // This window ends at 1, and the position then moves to 2. start finds it already over and
    // reports the error before it returns.
    ASSERT_TRUE(recorder->recordClip(0, 1, nullptr, collect(over)));
    recorder->setCurrentTime(2);
    recorder->start(offset(audioTimeNow(), 100.0));
    ASSERT_TRUE(over->delivered && over->error);
    EXPECT_TRUE(isClipRecordingError(*over->error, ClipRecordingError::timingError));
    EXPECT_EQ(over->error->localizedDescription(), "Timing Error");

    ASSERT_TRUE(recorder->recordClip(2, 10, nullptr, collect(half)));
    ASSERT_TRUE(recorder->recordClip(50, 1, nullptr, collect(never)));
    EXPECT_TRUE(recorder->isRecording());
    // One buffer reaches the clip that starts at 2, frames 3200 to 3599. Stopping therefore
    // delivers that clip with 400 frames, while the one at 50 has received nothing and ends as
    // empty.
    tapQuarter(8); // position 2
    int completions = 0;
    recorder->stop([&] {
        ++completions;
        EXPECT_TRUE(half->delivered && never->delivered); // after the clips
    });
    // The count is a plain int read right after stop, so the completion must have run before stop
    // returned.
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(half->clip);
    EXPECT_EQ(half->left, numbers(3200, 400));
    ASSERT_TRUE(never->error);
    EXPECT_TRUE(isClipRecordingError(*never->error, ClipRecordingError::clipIsEmpty));
    EXPECT_FALSE(recorder->isRecording());

    // With nothing pending the completion still runs once.
    recorder->start(offset(audioTimeNow(), 100.0));
    completions = 0;
    recorder->stop([&] { ++completions; });
    EXPECT_EQ(completions, 1);
}

TEST_F(VLClipRecorderTest, StopRecordingEndsClipsAtTheNewEndAndReportsOnTheMainQueue) {
    recorder->start(offset(audioTimeNow(), 100.0));
    auto first = std::make_shared<Delivery>();
    auto second = std::make_shared<Delivery>();
    auto untouched = std::make_shared<Delivery>();
    ASSERT_TRUE(recorder->recordClip(0, 10, nullptr, collect(first)));
    ASSERT_TRUE(recorder->recordClip(0.25, 10, nullptr, collect(second)));
    std::atomic<int> done{0};
    // The new end is 0.375 * 1600 = frame 600, in the middle of the second buffer. The first clip
    // keeps 0 to 599 and the second 400 to 599. Both are delivered from within the tap, but done
    // has to wait for the main queue.
    recorder->stopRecording(0.375, [&] { done.fetch_add(1); });
    std::size_t tapped = 0;
    for (int quarter = 0; quarter < 2; ++quarter) tapQuarter(quarter);
    ASSERT_TRUE(first->clip && second->clip);
    EXPECT_EQ(first->left, numbers(0, 600));
    EXPECT_EQ(second->left, numbers(400, 200));
    EXPECT_EQ(done.load(), 0); // not before the main queue runs
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load() == 1; }, testkit::kHungTestSeconds));

    // An end before every buffer still to come leaves the clip pending until stop().
    ASSERT_TRUE(recorder->recordClip(1, 10, [&](const auto&, const auto&) { ++tapped; }, collect(untouched)));
    // The end at 0.5 lies before the clip's own start at 1. The buffer tapped next therefore
    // reaches neither the clip nor its tap callback.
    recorder->stopRecording(0.5, nullptr);
    tapQuarter(4);
    EXPECT_EQ(tapped, 0u);
    EXPECT_TRUE(recorder->isRecording());
    recorder->stop();
    ASSERT_TRUE(untouched->error);
    EXPECT_TRUE(isClipRecordingError(*untouched->error, ClipRecordingError::clipIsEmpty));

    int immediate = 0;
    // With nothing pending, the completion runs at once, without going through the main queue.
    recorder->stopRecording(std::nullopt, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1);
}

TEST_F(VLClipRecorderTest, RecordsWhatTheEngineRendersThroughItsTapAndNeverReachesADestroyedRecorder) {
    // Atomic because the tap may deliver on a thread other than the test's.
    std::atomic<AVAudioFrameCount> seen{0};
    auto delivery = std::make_shared<Delivery>();
    // Offline cycles carry the wall clock's host times, so the timeline starts a second
    // back: every cycle rendered here then lies inside the clip's window.
    recorder->start(offset(audioTimeNow(), -1.0));
    ASSERT_TRUE(recorder->isStarted());
    ASSERT_TRUE(recorder->recordClip(0, 1000, [&](const std::shared_ptr<AVAudioPCMBuffer>& piece, const AVAudioTime&) {
        seen.fetch_add(piece->frameLength());
    }, collect(delivery)));
    // 8 * 512 = 4096 frames are rendered but the wait asks for 2048, which leaves room for audio
    // the tap has not delivered yet.
    for (int i = 0; i < 8; ++i) render(512);
    ASSERT_TRUE(testkit::waitUntil([&] { return seen.load() >= 2048; }));
    recorder->stop();
    ASSERT_TRUE(delivery->clip);
    ASSERT_GE(delivery->left.size(), 2048u);
    // The source gives a constant 1, which 16 bits can hold only as 32767 / 32768. The tolerance
    // is two such steps.
    for (float v : delivery->left) ASSERT_NEAR(v, 1.0f, 1.0f / 16384);

    // The recorder goes while the engine renders on: the tap is removed with it. A delivery
    // under way holds the recorder, so the last owner may be the tap's own thread.
    auto node = source->outputNode();
    recorder.reset();
    EXPECT_TRUE(testkit::waitUntil([&] { return !node->hasTap(0); }));
    // Rendering goes on after the tap is gone, so a callback left behind would have the chance to
    // reach the destroyed recorder.
    for (int i = 0; i < 4; ++i) render(512);
}
