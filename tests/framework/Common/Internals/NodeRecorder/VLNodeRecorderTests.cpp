/*
 * Records a constant source through a tap into a file and checks the file's length, samples and
 * header, as well as the log and the recorder's state. Each test sets the source playing, makes a
 * recorder, calls record, renders buffers of 1024 frames and stops. The tap writes on its own
 * thread, so the tests wait for the recorded duration, or for a log line, before they look at the
 * result. Other tests make the node, the bus, the file or its folder unusable and check that the
 * failure is reported.
 */
#include "framework/Common/Internals/VLNodeRecorder.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "support/CommandOutput.hpp"
#include "support/NodeGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Turns frame counts into the seconds the recorder reports, so it has to match the rate of the
// graph's format.
constexpr double kRate = 44100.0;

class VLNodeRecorderTest : public testkit::NodeGraph {
protected:
    // The source must be playing before a test renders, or the tap would have no constant signal
    // to record.
    void SetUp() override {
        NodeGraph::SetUp();
        play(source->avAudioUnitOrNode());
    }
    // Without a file the recorder makes its own. A failed creation is noted as a test failure and
    // gives null, so callers that go on must expect that.
    std::shared_ptr<VLNodeRecorder> makeRecorder(std::shared_ptr<VLAudioFile> file = nullptr, int bus = 0) {
        auto recorder = VLNodeRecorder::create(source, std::move(file), bus);
        EXPECT_TRUE(recorder.has_value());
        return recorder ? *recorder : nullptr;
    }
    // Renders `frames` and waits until the recorder has written them all.
    void renderAndWait(VLNodeRecorder& recorder, AVAudioFrameCount frames) {
        // Counted from what is already recorded, so it works for later takes: after 4096 frames a
        // call for 2048 waits for 6144 / 44100 seconds.
        const double target = recorder.recordedDuration() + frames / kRate;
        // Renders whole buffers, so frames should be a multiple of 1024; 1500 would render 2048.
        for (AVAudioFrameCount done = 0; done < frames; done += 1024) render(1024);
        // The slack covers rounding in the sum of seconds. It is far below one frame, which lasts
        // about 2.3e-5 seconds.
        ASSERT_TRUE(testkit::waitUntil([&] { return recorder.recordedDuration() >= target - 1e-9; }));
    }
    // The frames of a file read back from disk, per channel.
    static std::vector<std::vector<float>> readBack(const fs::path& url) {
        auto file = VLAudioFile::forReading(url);
        EXPECT_TRUE(file.has_value());
        if (!file) return {};
        const auto frames = static_cast<AVAudioFrameCount>((*file)->length());
        // An empty file still gets a buffer of one frame. The channels are cut to frameLength, not
        // to the capacity, so that extra frame does not show up in the result.
        auto buffer = AVAudioPCMBuffer::create((*file)->processingFormat(), std::max<AVAudioFrameCount>(frames, 1));
        EXPECT_TRUE((*file)->readIntoBuffer(*buffer).has_value());
        std::vector<std::vector<float>> channels((*file)->processingFormat().channelCount());
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c].assign(buffer->floatChannelData()[c], buffer->floatChannelData()[c] + buffer->frameLength());
        return channels;
    }
};

} // namespace

TEST_F(VLNodeRecorderTest, RecordsTheBusIntoANewCafFileOfTheTemporaryFolderAcrossTakes) {
    platform::CapturedLog log;
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder);
    const fs::path url = recorder->internalAudioFile()->url();
    EXPECT_EQ(url.extension(), ".caf");
    EXPECT_EQ(url.parent_path(), fs::path(platform::temporaryDirectory()).parent_path());
    // Before a take this is the requested size, 16384 frames or about 0.37 seconds. After
    // recording it is the size of the buffers that really came, 1024 frames, as checked at the
    // end.
    EXPECT_DOUBLE_EQ(recorder->recordBufferDuration(), 16384.0 / kRate);

    ASSERT_TRUE(recorder->record().has_value());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(logged(log, "Recording using format <AVAudioFormat: 2 ch, 44100 Hz"));
    renderAndWait(*recorder, 4096);
    recorder->stop();
    // Stopping takes the tap off the bus, so the next render has no way into the file.
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0));
    render(1024); // nothing records while stopped
    ASSERT_TRUE(recorder->record().has_value());
    renderAndWait(*recorder, 2048);
    recorder->stop();

    const auto channels = readBack(url);
    ASSERT_EQ(channels.size(), 2u);
    // 4096 + 2048 = 6144 frames. Had the stopped stretch been recorded, there would be 7168.
    ASSERT_EQ(channels[0].size(), 6144u) << "both takes, nothing of the stopped stretch";
    for (std::size_t f = 0; f < channels[0].size(); ++f) {
        ASSERT_EQ(channels[0][f], 1.0f) << f;
        ASSERT_EQ(channels[1][f], 0.5f) << f;
    }
    EXPECT_DOUBLE_EQ(recorder->recordBufferDuration(), 1024 / kRate);
    ASSERT_TRUE(recorder->audioFile());
    EXPECT_EQ(recorder->audioFile()->length(), 6144);
}

TEST_F(VLNodeRecorderTest, WritesAGivenWavFileWithItsOwnSettings) {
    const fs::path url = fs::path(platform::temporaryDirectory()) / "given.wav";
    auto given = VLAudioFile::forWriting(url, audioSettings(format()));
    ASSERT_TRUE(given.has_value());
    auto recorder = makeRecorder(*given);
    ASSERT_TRUE(recorder->record().has_value());
    renderAndWait(*recorder, 2048);
    recorder->stop();
    auto file = VLAudioFile::forReading(url);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ((*file)->fileExt(), "wav");
    EXPECT_EQ((*file)->length(), 2048);
    // The source has 0.5 on its second channel and 1.0 on the first, so this also shows that the
    // channels are not swapped.
    EXPECT_EQ(readBack(url)[1][100], 0.5f);
}

TEST_F(VLNodeRecorderTest, TheTakesHeaderHoldsItsFramesWhicheverOfTheRecorderAndTheGivenFileGoesFirst) {
    for (const bool recorderFirst : {true, false}) {
        SCOPED_TRACE(recorderFirst ? "the recorder released first" : "the given file released first");
        const fs::path url = fs::path(platform::temporaryDirectory()) / "take.wav";
        auto given = VLAudioFile::forWriting(url, audioSettings(format()));
        ASSERT_TRUE(given.has_value());
        // Moved out, not copied: a reference left in the result would keep the file open past both
        // resets, and the order of release would no longer matter.
        std::shared_ptr<VLAudioFile> file = std::move(*given); // the caller's only reference
        auto recorder = makeRecorder(file);
        ASSERT_TRUE(recorder->record().has_value());
        renderAndWait(*recorder, 4096);
        recorder->stop();
        if (recorderFirst) {
            recorder.reset();
            file.reset();
        } else {
            file.reset();
            recorder.reset();
        }
        // sox reads the frame count from the header.
        EXPECT_EQ(testkit::commandOutput("soxi -s '" + url.string() + "' 2>/dev/null"), "4096\n");
        EXPECT_EQ(readBack(url)[0].size(), 4096u);
        // Both rounds use the same path, so the file is removed before the next one writes it.
        fs::remove(url);
    }
}

TEST_F(VLNodeRecorderTest, RecordingTwiceOrStoppingWhileIdleOnlyWarns) {
    platform::CapturedLog log;
    auto recorder = makeRecorder();
    // Stopping before any take must do no more than log.
    recorder->stop();
    EXPECT_TRUE(logged(log, "stop():") && logged(log, "Warning: Cannot stop recording, already stopped"));
    ASSERT_TRUE(recorder->record().has_value());
    EXPECT_TRUE(recorder->record().has_value()) << "a tap runs, so the second call is no failure";
    EXPECT_TRUE(logged(log, "Warning: already recording"));
    EXPECT_TRUE(source->avAudioUnitOrNode()->hasTap(0));
    // A second tap would write the buffer twice and the length would be 2048.
    renderAndWait(*recorder, 1024);
    recorder->stop();
    EXPECT_EQ(recorder->audioFile()->length(), 1024) << "one tap, so every frame once";
}

TEST_F(VLNodeRecorderTest, ADurationStopsTheRecordingWithTheBufferThatReachesIt) {
    auto recorder = makeRecorder();
    recorder->setDurationToRecord(0.1); // 4410 frames: the fifth buffer of 1024 reaches it
    ASSERT_TRUE(recorder->record().has_value());
    // Eight buffers are 8192 frames, three buffers more than needed, so a recording that did not
    // stop would show in the length.
    for (int i = 0; i < 8; ++i) render(1024);
    // The tap's own thread stops the recording and then removes the tap.
    ASSERT_TRUE(testkit::waitUntil(
        [&] { return !recorder->isRecording() && !source->avAudioUnitOrNode()->hasTap(0); }));
    const auto frames = recorder->audioFile()->length();
    EXPECT_GE(frames, 4410);
    EXPECT_LE(frames, 4410 + 1024);
    // 4410 / 1024 is about 4.3, so the fifth buffer reaches the duration. It is written whole, not
    // cut at 4410, which gives 5 * 1024 = 5120.
    EXPECT_EQ(frames, 5120);
}

TEST_F(VLNodeRecorderTest, RecordFailuresAreLoggedAndReturnedWithTheRecorderIdle) {
    struct Case {
        const char* name;
        bool withNode;
        int bus;
        const char* logText;
    };
    const Case cases[] = {
        {"no node", false, 0, "Error: input node is nil"},
        {"a bus the node cannot tap", true, 1, "Error: no tap could be installed on bus 1"},
    };
    for (const Case& c : cases) {
        platform::CapturedLog log;
        // Creation succeeds even without a node or with a bus that cannot be tapped; the failure
        // comes from record().
        auto recorder = VLNodeRecorder::create(c.withNode ? source : nullptr, nullptr, c.bus);
        ASSERT_TRUE(recorder.has_value()) << c.name;
        EXPECT_EQ((*recorder)->bus(), c.bus) << c.name;
        EXPECT_FALSE((*recorder)->record().has_value()) << c.name;
        EXPECT_FALSE((*recorder)->isRecording()) << c.name;
        EXPECT_TRUE(logged(log, c.logText)) << c.name;
        EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0)) << c.name << ": bus 0 is left alone";
    }
}

TEST_F(VLNodeRecorderTest, AFileThatCannotBeMadeFailsTheCreationWithItsLogLine) {
    platform::CapturedLog log;
    const fs::path folder = fs::path(platform::temporaryDirectory()) / "gone";
    fs::create_directory(folder);
    auto given = VLAudioFile::forWriting(folder / "take.wav", audioSettings(format()));
    ASSERT_TRUE(given.has_value());
    // The file could be made while its folder existed. With the folder gone, the recorder cannot
    // open it for writing and its creation fails.
    fs::remove_all(folder);
    EXPECT_FALSE(VLNodeRecorder::create(source, *given).has_value());
    EXPECT_TRUE(logged(log, "init(node:file:bus:)") && logged(log, "Error: cannot write to take.wav"));
}

TEST_F(VLNodeRecorderTest, ResetEmptiesTheFileEvenAfterSomeoneElseDeletedIt) {
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->record().has_value());
    renderAndWait(*recorder, 2048);
    const fs::path url = recorder->internalAudioFile()->url();
    // Deleted in the middle of a take, with the tap still running, so the reset has to both stop
    // the recording and cope with the missing file.
    fs::remove(url);
    platform::CapturedLog log;
    ASSERT_TRUE(recorder->reset().has_value());
    EXPECT_FALSE(recorder->isRecording()) << "reset stops first";
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0));
    EXPECT_TRUE(logged(log, "File has been cleared"));
    // A file that is already gone counts as deleted, so no error is logged for it.
    EXPECT_FALSE(logged(log, "Can't delete"));
    EXPECT_TRUE(fs::exists(url));
    // The new file takes the old one's place, so whoever kept the path can go on using it.
    EXPECT_EQ(recorder->internalAudioFile()->url(), url);
    EXPECT_EQ(recorder->recordedDuration(), 0.0);
    ASSERT_TRUE(recorder->record().has_value());
    renderAndWait(*recorder, 1024);
    recorder->stop();
    EXPECT_EQ(recorder->audioFile()->length(), 1024) << "the new take holds nothing of the old";
}

TEST_F(VLNodeRecorderTest, AResetThatCannotMakeTheFileAgainKeepsTheOldFileAndFails) {
    const fs::path folder = fs::path(platform::temporaryDirectory()) / "takes";
    fs::create_directory(folder);
    auto given = VLAudioFile::forWriting(folder / "take.wav", audioSettings(format()));
    auto recorder = makeRecorder(*given);
    const auto before = recorder->internalAudioFile();
    // Nothing can be created below a missing folder, so the reset cannot make its new file.
    fs::remove_all(folder);
    platform::CapturedLog log;
    EXPECT_FALSE(recorder->reset().has_value());
    EXPECT_TRUE(logged(log, "Error: Can't record totake.wav"));
    // Compares pointers: the recorder must hold the same file object as before, not null or a
    // half-made one.
    EXPECT_EQ(recorder->internalAudioFile(), before);
}

TEST_F(VLNodeRecorderTest, ABufferTheFileRefusesIsLoggedByTheTapStep) {
    auto recorder = makeRecorder();
    recorder->setRecordFormat(format(1)); // mono buffers into a stereo file
    platform::CapturedLog log;
    // Starting succeeds, because the mismatch only shows when the first buffer is written. That
    // happens on the tap's thread, hence the wait for the log line.
    ASSERT_TRUE(recorder->record().has_value());
    render(1024);
    EXPECT_TRUE(testkit::waitForLogLine(log, "Write failed: error -> "));
    EXPECT_TRUE(logged(log, "process(buffer:time:)"));
    recorder->stop();
    // A buffer that was refused adds nothing to the duration.
    EXPECT_EQ(recorder->recordedDuration(), 0.0);
}
