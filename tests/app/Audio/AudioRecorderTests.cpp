/*
 * Drives an AudioRecorder over a hand-rendered node graph: arm, start on a note, stop, export. The
 * fixture posts the note notification in place of a played key, renders audio block by block and
 * waits for the recorder to catch up. A finished file reaches the file delegate through the main
 * run loop, so a test has to run that loop before looking at it. The tests share the temporary
 * folder, which the recorder empties, and the application's notification center. The last tests
 * need no fixture and check the date text and which deliverable owns a recorder.
 */
#include "app/Audio/AudioRecorder.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/NodeGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

class SharedFiles : public AudioRecorderFileDelegate {
public:
    void shareRecording(const std::shared_ptr<VLAudioFile>& file) override {
        // The list has no lock: it is filled and read on the main thread alone, which this check
        // guards.
        EXPECT_TRUE(RunLoop::main().isCurrent()) << "the delegate hears on the main queue";
        files.push_back(file);
    }
    std::vector<std::shared_ptr<VLAudioFile>> files;
};

class AudioRecorderTest : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        // The source joins the graph before a recorder is made on it; a node outside a graph
        // cannot be tapped, as the loose-node test shows.
        play(source->avAudioUnitOrNode());
        token = LocalNotificationCenter::shared().center()->addObserver("UpdateDisplay", [this](const Notification& n) {
            if (const auto* text = n.userInfoValue<std::string>("displayText")) displays.push_back(*text);
        });
        recorder = AudioRecorder::create(source);
        delegate = std::make_shared<SharedFiles>();
        recorder->fileDelegate = delegate;
    }
    void TearDown() override {
        // The observer's closure holds this fixture and the center outlives the test, so it is
        // removed here; the recorder goes while its graph still stands.
        recorder.reset();
        LocalNotificationCenter::shared().center()->removeObserver(token);
        NodeGraph::TearDown();
    }
    static void noteStarted() {
        LocalNotificationCenter::shared().center()->post(NotificationName::recordingNoteStarted, {},
                                                         {{"key", std::uint8_t{60}}});
    }
    // Renders `frames` and waits until the take holds them.
    void renderTake(AVAudioFrameCount frames) {
        // The target counts from what the take already holds, so calls add up: 4096 frames add
        // about 0.093 s. Rendering goes in blocks of 1024, so pass multiples of 1024 or more is
        // recorded than asked.
        const double target = recorder->nodeRecorder->recordedDuration() + frames / 44100.0;
        for (AVAudioFrameCount done = 0; done < frames; done += 1024) render(1024);
        ASSERT_TRUE(testkit::waitUntil([&] { return recorder->nodeRecorder->recordedDuration() >= target - 1e-9; }));
    }
    static std::vector<std::string> exports() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(platform::temporaryDirectory()))
            if (entry.path().filename().string().starts_with(AudioRecorder::kFilePrefix))
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::shared_ptr<AudioRecorder> recorder;
    std::shared_ptr<SharedFiles> delegate;
    std::vector<std::string> displays;
    NotificationCenter::ObserverToken token{};
};

} // namespace

TEST_F(AudioRecorderTest, AnArmedTakeStartsWithTheFirstNoteAndIsExportedAsADatedWav) {
    // The unnamed stream closes at the end of the statement, so the file is on disk before arming.
    std::ofstream(fs::path(platform::temporaryDirectory()) / "old.caf") << "x";
    recorder->toggleRecord(1);
    EXPECT_TRUE(recorder->isArmed.load());
    EXPECT_FALSE(fs::exists(fs::path(platform::temporaryDirectory()) / "old.caf")) << "arming empties the folder";
    render(1024); // before the first note: not recorded
    noteStarted();
    EXPECT_TRUE(recorder->nodeRecorder->isRecording());
    EXPECT_FALSE(recorder->isArmed.load());
    EXPECT_EQ(displays, std::vector<std::string>{"RECORDING..."});
    renderTake(4096);
    // A restart would drop the first 4096 frames and post the display text again; the length and
    // display count below would show it.
    noteStarted(); // a second note of the chord does not restart the take
    renderTake(2048);
    recorder->toggleRecord(0);
    EXPECT_FALSE(recorder->nodeRecorder->isRecording());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->files.empty(); }, testkit::kHungTestSeconds));
    const auto& file = delegate->files.front();
    EXPECT_TRUE(std::regex_match(file->fileNamePlusExtension(),
                                 std::regex(R"(Pixtorn_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.wav)")))
        << file->fileNamePlusExtension();
    // For a path ending in a separator, parent_path only drops the separator, so this compares
    // with the folder itself.
    EXPECT_EQ(file->url().parent_path(), fs::path(platform::temporaryDirectory()).parent_path());
    auto reread = VLAudioFile::forReading(file->url());
    ASSERT_TRUE(reread.has_value());
    // 4096 + 2048 frames; the block rendered while merely armed would make it 7168.
    EXPECT_EQ((*reread)->length(), 6144) << "the take from its first note to the stop";
    EXPECT_EQ((*reread)->channelCount(), 2u);
    EXPECT_EQ(displays.size(), 1u);
}

TEST_F(AudioRecorderTest, ArmingAndStoppingWithoutANoteExportsNothingAndEmptiesTheFolder) {
    recorder->toggleRecord(1);
    // Written after arming has done its clearing, so only the stop can remove it.
    std::ofstream(fs::path(platform::temporaryDirectory()) / "left.wav") << "x";
    recorder->toggleRecord(0);
    EXPECT_FALSE(recorder->isArmed.load());
    // Lets a queued delivery arrive, or the empty list would prove nothing.
    RunLoop::main().runPending();
    EXPECT_TRUE(delegate->files.empty());
    EXPECT_TRUE(fs::is_empty(platform::temporaryDirectory()));
    noteStarted();
    EXPECT_FALSE(recorder->nodeRecorder->isRecording()) << "a disarmed recorder ignores notes";
}

TEST_F(AudioRecorderTest, ArmingDuringATakeStopsItBeforeClearingAndTheNextNoteStartsAFreshOne) {
    recorder->toggleRecord(1);
    noteStarted();
    renderTake(4096);
    recorder->toggleRecord(1);
    EXPECT_FALSE(recorder->nodeRecorder->isRecording()) << "no tap writes into a deleted file";
    EXPECT_FALSE(source->avAudioUnitOrNode()->hasTap(0));
    noteStarted();
    ASSERT_TRUE(recorder->nodeRecorder->isRecording());
    renderTake(1024);
    recorder->toggleRecord(0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->files.empty(); }, testkit::kHungTestSeconds));
    // Both takes together would be 5120 frames.
    EXPECT_EQ(VLAudioFile::forReading(delegate->files.front()->url()).value()->length(), 1024)
        << "nothing of the take before";
    EXPECT_EQ(exports().size(), 1u);
}

TEST_F(AudioRecorderTest, ATakeThatCannotStartShowsNothingAndReturnsToIdle) {
    platform::CapturedLog log;
    // This node never joins an engine, so there is no bus to tap.
    auto loose = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(1.0f, 1.0f), false);
    auto outside = AudioRecorder::create(loose);
    outside->toggleRecord(1);
    outside->startRecording();
    EXPECT_FALSE(outside->nodeRecorder->isRecording());
    EXPECT_FALSE(outside->isArmed.load());
    EXPECT_TRUE(displays.empty()) << "no \"RECORDING...\" without a running tap";
    EXPECT_TRUE(logged(log, "Error: no tap could be installed on bus 0"));
}

TEST(AudioRecorderDate, TheDateStringIsTheLocalDateAndTimeWithDashes) {
    // The pattern fixes the shape alone: digit groups joined by dashes, with an underscore between
    // date and time.
    EXPECT_TRUE(std::regex_match(AudioRecorder::dateString(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")))
        << AudioRecorder::dateString();
}

TEST(AudioRecorderOwner, OnlyTheStandaloneProgramHasARecorderOnTheFinalNode) {
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    auto standalone = Conductor::create(Deliverable::standalone);
    // These two stop the test before a null pointer is followed below.
    ASSERT_TRUE(standalone->instrument->audioRecorder);
    ASSERT_TRUE(standalone->instrument->audioRecorder->nodeRecorder);
    EXPECT_EQ(standalone->instrument->audioRecorder->nodeRecorder->node(), standalone->instrument->lastNode());
    EXPECT_EQ(standalone->instrument->audioRecorder->nodeRecorder->bus(), 0);
    EXPECT_EQ(Conductor::create(Deliverable::plugIn)->instrument->audioRecorder, nullptr);
}
