/*
 * Exports short ramp files through AVAssetExportSession and checks the status, the samples and
 * what is left on disk. Each test works in a scratch folder: it writes a source, creates a session
 * from asset and preset, sets output path and type, then runs the export and waits for its
 * completion handler. The sample values number the frames, so the output shows which part of the
 * source was copied.
 */
#include "platform/avfaudio/AVAssetExportSession.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using avfaudiotest::ScratchFolder;

// Writes a mono 16-bit file at 1000 Hz in which frame i has the value i / 32768, so a sample tells
// its own position and one frame lasts a millisecond. The steps match those of 16-bit audio, so
// nothing is lost to rounding. frames must not exceed 32768, or the ramp leaves the sample range.
fs::path rampFile(const fs::path& path, AVAudioFrameCount frames) {
    auto file = AVAudioFile::forWriting(path, {{AVSampleRateKey, 1000.0}, {AVNumberOfChannelsKey, 1},
                                               {AVLinearPCMBitDepthKey, 16}, {AVLinearPCMIsFloatKey, false}})
                    .value();
    auto b = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(1000, 1), frames);
    for (AVAudioFrameCount i = 0; i < frames; ++i) b->floatChannelData()[0][i] = static_cast<float>(i) / 32768.0f;
    // Set before writing, because a buffer's frame length says how many of its frames are valid.
    b->setFrameLength(frames);
    EXPECT_TRUE(file->writeFromBuffer(*b));
    return path;
}

// Turns the asynchronous export into a blocking call. The handler must be called exactly once:
// without a call the wait fails after 20 seconds, and a second set_value would throw.
AVAssetExportSessionStatus runToEnd(AVAssetExportSession& session) {
    std::promise<void> done;
    session.exportAsynchronously([&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return session.status();
}

TEST(AVAssetExportSession, isRefusedForUnknownPresetsAndMissingSources) {
    ScratchFolder folder("export-session-tests");
    auto asset = std::make_shared<AVURLAsset>(rampFile(folder.path / "a.wav", 10));
    EXPECT_TRUE(AVAssetExportSession::create(asset, AVAssetExportPresetPassthrough));
    // A preset name that is well known on the original platform is refused here like any unknown
    // one.
    EXPECT_FALSE(AVAssetExportSession::create(asset, "AVAssetExportPresetHighestQuality"));
    EXPECT_FALSE(AVAssetExportSession::create(std::make_shared<AVURLAsset>(folder.path / "none.wav"),
                                              AVAssetExportPresetPassthrough));
}

TEST(AVAssetExportSession, passThroughKeepsTheSampleEncodingOverTheTimeRange) {
    ScratchFolder folder("export-session-tests");
    auto asset = std::make_shared<AVURLAsset>(rampFile(folder.path / "a.wav", 1000));
    auto session = AVAssetExportSession::create(asset, AVAssetExportPresetPassthrough);
    session->setOutputURL(folder.path / "part.caf");
    session->setOutputFileType(AVFileTypeCoreAudioFormat);
    // From 0.25 to 0.75 seconds at 1000 Hz is frame 250 up to but not including 750, hence 500
    // frames with the values 250 to 749.
    session->setTimeRange(CMTimeRangeFromTimeToTime(CMTimeMake(250, 1000), CMTimeMake(750, 1000)));
    ASSERT_EQ(runToEnd(*session), AVAssetExportSessionStatus::completed);
    EXPECT_FALSE(session->error());
    auto out = AVAudioFile::forReading(folder.path / "part.caf").value();
    // The container changes from WAV to CAF, yet the samples stay 16-bit integers.
    EXPECT_EQ(out->fileFormat().commonFormat(), AVAudioCommonFormat::pcmFormatInt16);
    ASSERT_EQ(out->length(), 500);
    auto b = AVAudioPCMBuffer::create(out->processingFormat(), 500);
    ASSERT_TRUE(out->readIntoBuffer(*b));
    // Exact comparison works because dividing by 32768, a power of two, loses nothing in a float.
    EXPECT_EQ(b->floatChannelData()[0][0], 250.0f / 32768.0f);
    EXPECT_EQ(b->floatChannelData()[0][499], 749.0f / 32768.0f);
}

TEST(AVAssetExportSession, aFailedExportLeavesTheExistingOutputAndNoPartialFile) {
    ScratchFolder folder("export-session-tests");
    auto asset = std::make_shared<AVURLAsset>(rampFile(folder.path / "a.wav", 100));
    // Plain text and not audio, so any write to the output would be noticed.
    std::ofstream(folder.path / "out.wav") << "keep";
    struct Case {
        const char* what;
        const char* preset;
        const char* type;
    };
    // Each case pairs a preset with a file type it cannot deliver. Creating the session still
    // works; the mismatch shows up as a failed status once the export runs.
    const Case cases[] = {
        {"the M4A preset into a WAV file", AVAssetExportPresetAppleM4A, AVFileTypeWAVE},
        {"pass-through of PCM into M4A", AVAssetExportPresetPassthrough, AVFileTypeAppleM4A},
        {"an unknown file type", AVAssetExportPresetPassthrough, "public.mp3"},
    };
    for (const Case& c : cases) {
        auto session = AVAssetExportSession::create(asset, c.preset);
        session->setOutputURL(folder.path / "out.wav");
        session->setOutputFileType(c.type);
        EXPECT_EQ(runToEnd(*session), AVAssetExportSessionStatus::failed) << c.what;
        EXPECT_TRUE(session->error()) << c.what;
        std::ifstream kept(folder.path / "out.wav");
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "keep") << c.what;
    }
    // Looked for after all the cases, so a leftover from any of them is found. Names with .part-
    // are those of unfinished output.
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST(AVAssetExportSession, aSessionCancelledBeforeItStartsEndsCancelled) {
    ScratchFolder folder("export-session-tests");
    auto session = AVAssetExportSession::create(std::make_shared<AVURLAsset>(rampFile(folder.path / "a.wav", 100)),
                                                AVAssetExportPresetPassthrough);
    session->setOutputURL(folder.path / "out.wav");
    session->setOutputFileType(AVFileTypeWAVE);
    // Cancelled before the export is started. The handler still has to be called, or runToEnd
    // would run into its time limit.
    session->cancelExport();
    EXPECT_EQ(runToEnd(*session), AVAssetExportSessionStatus::cancelled);
    EXPECT_FALSE(fs::exists(folder.path / "out.wav"));
}

}  // namespace
