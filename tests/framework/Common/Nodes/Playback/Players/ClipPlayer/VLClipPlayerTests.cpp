/*
 * Tests the clip player by rendering offline and comparing the output frame by frame with what the
 * files hold. The two source files carry rising values in separate ranges, so a sample tells which
 * file and which frame it came from. The fixture connects a player with one clip of each file and
 * a gap between them; the tests then move the position, prepare, replace the clips or change the
 * file's rate, and state the expected output as segments.
 */
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipPlayer.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLFileClip.hpp"
#include "ClipFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frame i of file A holds 0.1 + i / 100000, of file B 0.6 + i / 100000.
float fileA(int, int i) { return 0.1f + static_cast<float>(i) / 100000.0f; }
// With 4410 frames, A stays below 0.145 and B starts at 0.6, so the files cannot be confused.
// Neighbouring frames differ by 0.00001, ten times the tolerance in expectOutput, so a shift of
// one frame fails.
float fileB(int, int i) { return 0.6f + static_cast<float>(i) / 100000.0f; }

// Where a file's frames appear in the output.
struct Segment {
    int outputFrame;
    float (*source)(int, int);
    int fileFrame;
    int frames;
};

class VLClipPlayerTest : public playertest::PlayerGraph {
protected:
    void SetUp() override {
        PlayerGraph::SetUp();
        a = wav("a.wav", 44100, 2, 4410, fileA);
        b = wav("b.wav", 44100, 2, 4410, fileB);
        // [0, 0.02) from A at offset 0.01; [0.03, 0.04) from B at offset 0.
        player = VLClipPlayer::create({VLFileClip::create(b, 0.03, 0, 0.01), VLFileClip::create(a, 0, 0.01, 0.02)});
        ASSERT_TRUE(player);
        play(player->avAudioNode());
    }
    // Starts from silence and writes the segments over it, so gaps and the time after the last
    // clip must be zero too. Segments are cut at the end of the output, and reporting stops after
    // five wrong frames.
    void expectOutput(const std::vector<float>& out, const std::vector<Segment>& segments, const std::string& name) {
        std::vector<float> expected(out.size(), 0.0f);
        for (const auto& s : segments)
            for (int i = 0; i < s.frames && s.outputFrame + i < static_cast<int>(out.size()); ++i)
                expected[s.outputFrame + i] = s.source(0, s.fileFrame + i);
        int wrong = 0;
        for (std::size_t i = 0; i < out.size() && wrong < 5; ++i)
            if (std::abs(out[i] - expected[i]) > 1e-6f) {
                ADD_FAILURE() << name << ": frame " << i << " is " << out[i] << ", expected " << expected[i];
                ++wrong;
            }
    }

    std::shared_ptr<VLAudioFile> a, b;
    std::shared_ptr<VLClipPlayer> player;
};

} // namespace

TEST_F(VLClipPlayerTest, PlaysEachClipAtItsPlaceFromAnyPosition) {
    ASSERT_EQ(player->clips().size(), 2u);
    // The fixture passed B first, so finding A here shows that the list was sorted by time.
    EXPECT_EQ(player->clips()[0]->audioFile(), a);
    struct Case { const char* name; double position; std::vector<Segment> segments; };
    // At 44100 Hz, 0.01 s is 441 frames. From the start, A plays 882 frames from its frame 441,
    // and B follows at 0.03 s, frame 1323. From position 0.01, A has 441 frames left, beginning at
    // 441 + 441 = 882, and B moves up to 0.03 - 0.01 = 0.02 s, frame 882.
    const std::vector<Case> cases{
        {"from the start", 0, {{0, fileA, 441, 882}, {1323, fileB, 0, 441}}},
        {"inside the first clip", 0.01, {{0, fileA, 882, 441}, {882, fileB, 0, 441}}},
        {"at the end of the first clip", 0.02, {{441, fileB, 0, 441}}},
        {"at the start of the second clip", 0.03, {{0, fileB, 0, 441}}},
        {"after every clip", 0.5, {}},
    };
    for (const auto& c : cases) {
        player->setPosition(c.position);
        EXPECT_DOUBLE_EQ(player->currentTime(), c.position) << c.name;
        player->play();
        EXPECT_TRUE(player->isPlaying()) << c.name;
        expectOutput(renderLeft(2205), c.segments, c.name);
        EXPECT_TRUE(player->isPlaying()) << c.name; // playback does not end by itself
        // Setting the position also stops playback, so the next case starts from a stopped player.
        player->setPosition(0);
        EXPECT_FALSE(player->isPlaying());
    }
}

TEST_F(VLClipPlayerTest, PrepareSchedulesOnceAndThePositionFollowsThePlayerTime) {
    player->prepare();
    EXPECT_TRUE(player->isScheduled());
    player->play();
    // play uses up the prepared schedule instead of adding a second one.
    EXPECT_FALSE(player->isScheduled());
    expectOutput(renderLeft(2205), {{0, fileA, 441, 882}, {1323, fileB, 0, 441}}, "prepared");
    const AVAudioTime rendered = AVAudioTime::withSampleTime(engine->manualRenderingSampleTime(), 44100);
    // 2205 rendered frames / 44100 Hz = 0.05 s. audioTime below is the way back, and both
    // conversions may be off by one frame.
    EXPECT_NEAR(player->position(rendered), 0.05, 1.0 / 44100);
    auto back = player->audioTime(0.05);
    ASSERT_TRUE(back && back->isSampleTimeValid());
    EXPECT_NEAR(static_cast<double>(back->sampleTime()), static_cast<double>(rendered.sampleTime()), 1.0);

    // A prepared schedule is dropped by a new position.
    player->setPosition(0);
    player->prepare();
    player->setPosition(0.03);
    EXPECT_FALSE(player->isScheduled());
    player->play();
    expectOutput(renderLeft(882), {{0, fileB, 0, 441}}, "prepared, then moved");

    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // Once stopped, the player has no running timeline, so a position has no audio time.
    EXPECT_FALSE(player->audioTime(1));
}

TEST_F(VLClipPlayerTest, RefusedListsChangeNothingAndAcceptedOnesStopPlayback) {
    platform::CapturedLog log;
    const std::vector<std::shared_ptr<FileClip>> overlapping{VLFileClip::create(a, 0, 0, 0.02),
                                                             VLFileClip::create(b, 0.01, 0, 0.02)};
    EXPECT_FALSE(VLClipPlayer::create(overlapping));
    player->play();
    // assignClips only logs the refusal, while setClips further down returns it as an error.
    // Neither one interrupts playback or replaces the list.
    player->assignClips(overlapping);
    EXPECT_TRUE(logged(log, "ClipMergeError error 1"));
    EXPECT_EQ(player->clips().size(), 2u);
    EXPECT_TRUE(player->isPlaying());
    auto refused = player->setClips({VLFileClip::create(a, 0, 0, -1)});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ClipMergeError::clipInvalid);
    EXPECT_TRUE(player->isPlaying());

    ASSERT_TRUE(player->setClips({VLFileClip::create(b, 0, 0, 0.01)}));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->clips()[0]->audioFile(), b);
    player->setVolume(0.5f);
    player->setPan(-1.0f);
    EXPECT_EQ(player->volume(), 0.5f);
    EXPECT_EQ(player->pan(), -1.0f);
}

TEST_F(VLClipPlayerTest, FramesOfTheFileCountAtItsOwnRateAndTheStartAtTheOutputRate) {
    auto fast = wav("fast.wav", 48000, 2, 4800, fileA);
    // The start of 0.01 s is output frame 441, but offset and duration count at 48000 Hz, 480
    // frames each. The frames come out one for one, so the clip fills 480 output frames, about
    // 0.0109 s.
    ASSERT_TRUE(player->setClips({VLFileClip::create(fast, 0.01, 0.01, 0.01)}));
    player->play();
    expectOutput(renderLeft(2205), {{441, fileA, 480, 480}}, "48 kHz file");
}
