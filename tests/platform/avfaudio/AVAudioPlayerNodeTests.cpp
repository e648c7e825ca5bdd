/*
 * Checks how a player node schedules buffers and file segments, by rendering them offline and
 * comparing single output frames. The source buffers hold numbered samples, so an output value
 * tells which channel and frame it came from, and an offset of 0.5 marks a second buffer. Tests
 * schedule first, then play, then render, while completions arrive on their own and are waited
 * for. The rendered channels grow with each render call, so indexes count from the start of the
 * graph.
 */
#include "EngineTestNodes.hpp"
#include "ScratchFolder.hpp"

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

using namespace enginetest;

namespace {

// A buffer whose channel c, frame i holds (c + 1) * 1000 + i + `offset`: every frame tells where it came from.
std::shared_ptr<AVAudioPCMBuffer> numbered(AVAudioFrameCount frames, AVAudioChannelCount channels = 2,
                                           float offset = 0.0f) {
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(44100, channels), frames);
    buffer->setFrameLength(frames);
    // Channels stay distinct only within 1000 frames: left frame 1500 and right frame 500 both
    // hold 2500.
    for (AVAudioChannelCount c = 0; c < channels; ++c)
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            buffer->floatChannelData()[c][i] = static_cast<float>((c + 1) * 1000 + i) + offset;
    return buffer;
}

// A player node straight into the output of an offline stereo engine, with its rendered left and right channels.
struct PlayerGraph {
    std::shared_ptr<AVAudioEngine> engine = offlineEngine(stereo(), 512);
    std::shared_ptr<AVAudioPlayerNode> player = std::make_shared<AVAudioPlayerNode>();
    std::shared_ptr<AVAudioPCMBuffer> block;
    std::vector<float> left, right;

    PlayerGraph() {
        engine->attach(player);
        engine->connect(player, engine->outputNode(), stereo());
        EXPECT_TRUE(engine->start().has_value());
        block = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    }
    // Renders in cycles of at most the given size, the last one shorter: 300 frames become 128,
    // 128 and 44. The cycle has to be above 0, or the loop would not end, and at most 512, the
    // capacity of the block.
    void render(AVAudioFrameCount frames, AVAudioFrameCount cycle = 128) {
        while (frames > 0) {
            const AVAudioFrameCount n = std::min(frames, cycle);
            ASSERT_TRUE(engine->renderOffline(n, *block).has_value());
            left.insert(left.end(), block->floatChannelData()[0], block->floatChannelData()[0] + n);
            right.insert(right.end(), block->floatChannelData()[1], block->floatChannelData()[1] + n);
            frames -= n;
        }
    }
};

// Counts completions, from whatever thread they arrive on.
struct Completions {
    std::atomic<int> count{0};
    // The handler captures this object by pointer, so it has to outlive the completions it is
    // handed to.
    AVAudioPlayerNodeCompletionHandler handler() {
        return [this](AVAudioPlayerNodeCompletionCallbackType) { count.fetch_add(1); };
    }
};

} // namespace

TEST(AVAudioPlayerNode, PlaysScheduledBuffersBackToBackAndCompletesEachOnce) {
    PlayerGraph graph;
    Completions first, second;
    graph.player->scheduleBuffer(numbered(200), first.handler());
    graph.player->scheduleBuffer(numbered(100, 2, 0.5f), second.handler());
    graph.player->play();
    // The join at frame 200 falls inside the cycle from 128 to 255 and the end at frame 300 inside
    // the next one, so one cycle has to mix frames of both buffers, and another frames and
    // silence.
    graph.render(512);
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(graph.left[i], 1000.0f + i) << i;
    for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(graph.left[200 + i], 1000.5f + i) << i;
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(graph.right[i], 2000.0f + i) << i;
    for (int i = 300; i < 512; ++i) ASSERT_EQ(graph.left[i], 0.0f) << i;
    EXPECT_TRUE(testkit::waitUntil([&] { return first.count == 1 && second.count == 1; }));
}

TEST(AVAudioPlayerNode, BufferOptionsLoopInterruptAndTakeOverAtTheLoopEnd) {
    struct Case {
        const char* name;
        std::uint32_t secondOptions;
        int secondAfter; // frames rendered before the second buffer is scheduled
        std::vector<std::pair<int, float>> expected; // frame, left value
    };
    const std::vector<Case> cases = {
        // The loop of 100 frames repeats; a plain second buffer waits behind it forever.
        {"queued behind a loop", 0, 50, {{0, 1000}, {99, 1099}, {100, 1000}, {250, 1050}, {399, 1099}}},
        // Interrupts: the second buffer starts at the next frame rendered.
        {"interrupts", AVAudioPlayerNodeBufferInterrupts, 128, {{127, 1027}, {128, 1000.5f}, {130, 1002.5f}}},
        // Interrupts at loop: the loop finishes its pass (frame 199), then the second plays.
        {"interrupts at loop", AVAudioPlayerNodeBufferInterruptsAtLoop, 128, {{199, 1099}, {200, 1000.5f}, {210, 1010.5f}}},
    };
    // A looped frame is the output frame modulo 100: frame 250 is the loop's frame 50 and gives
    // 1050. Values ending in .5 come from the second buffer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerGraph graph;
        Completions looped, second;
        graph.player->scheduleBuffer(numbered(100), std::nullopt, AVAudioPlayerNodeBufferLoops,
                                     AVAudioPlayerNodeCompletionCallbackType::dataRendered, looped.handler());
        graph.player->play();
        // The length is passed as the cycle too, so this stretch is rendered in one piece and the
        // second buffer is scheduled exactly at its end.
        graph.render(c.secondAfter, c.secondAfter);
        graph.player->scheduleBuffer(numbered(300, 2, 0.5f), std::nullopt, c.secondOptions,
                                     AVAudioPlayerNodeCompletionCallbackType::dataRendered, second.handler());
        graph.render(400 - c.secondAfter);
        for (auto [frame, value] : c.expected) {
            EXPECT_FLOAT_EQ(graph.left[frame], value) << "frame " << frame;
        }
        // Without an option the loop never ends by itself, so its completion comes only with the
        // stop below. The other two cases end it earlier.
        if (c.secondOptions != 0) {
            EXPECT_TRUE(testkit::waitUntil([&] { return looped.count == 1; }));
        }
        graph.player->stop();
        // Exactly one each: a loop that was already completed by the interruption must not be
        // completed again by the stop.
        EXPECT_TRUE(testkit::waitUntil([&] { return looped.count == 1 && second.count == 1; }));
    }
}

TEST(AVAudioPlayerNode, StartsAtTheGivenTimesAndHoldsItsTimelineWhilePaused) {
    PlayerGraph graph;
    // Before play() the player has no timeline, so there is no player time to give.
    EXPECT_FALSE(graph.player->playerTime(AVAudioTime::withSampleTime(0, 44100)));
    // The player's timeline starts at node sample 256; the buffer at player frame 64.
    graph.player->scheduleBuffer(numbered(100), AVAudioTime::withSampleTime(64, 44100), 0,
                                 AVAudioPlayerNodeCompletionCallbackType::dataRendered, {});
    graph.player->play(AVAudioTime::withSampleTime(256, 44100));
    graph.render(512);
    // Node sample 256 plus player frame 64 is 320. Frame 319 is therefore the last silent one, and
    // the buffer's 100 frames reach up to 419.
    EXPECT_EQ(graph.left[319], 0.0f);
    EXPECT_FLOAT_EQ(graph.left[320], 1000.0f);
    EXPECT_FLOAT_EQ(graph.left[419], 1099.0f);
    auto now = graph.player->lastRenderTime();
    ASSERT_TRUE(now);
    auto playerNow = graph.player->playerTime(*now);
    ASSERT_TRUE(playerNow);
    EXPECT_EQ(playerNow->sampleTime(), now->sampleTime() - 256);
    auto back = graph.player->nodeTime(*playerNow);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleTime(), now->sampleTime());

    // Paused, the player time holds; played again, the buffer continues where it stopped.
    PlayerGraph paused;
    paused.player->scheduleBuffer(numbered(400), {});
    paused.player->play();
    paused.render(128);
    paused.player->pause();
    // While paused, the time passed in does not matter: node time 0 still gives 128, the frames
    // played so far.
    EXPECT_EQ(paused.player->playerTime(AVAudioTime::withSampleTime(0, 44100))->sampleTime(), 128);
    paused.render(128);
    paused.player->play();
    paused.render(128);
    EXPECT_EQ(paused.left[200], 0.0f);
    // Output frames 128 to 255 are the pause, so frame 256 carries the buffer's frame 128, which
    // is 1000 + 128.
    EXPECT_FLOAT_EQ(paused.left[256], 1128.0f);
    paused.player->stop();
    EXPECT_FALSE(paused.player->playerTime(AVAudioTime::withSampleTime(0, 44100)));
}

TEST(AVAudioPlayerNode, StopFlushesEveryEntryAndRunsTheirCompletions) {
    PlayerGraph graph;
    Completions completions;
    for (int i = 0; i < 3; ++i) graph.player->scheduleBuffer(numbered(1000), completions.handler());
    graph.player->play();
    // Stops partway through the first buffer, so the flush covers one entry that has begun and two
    // that have not.
    graph.render(256);
    graph.player->stop();
    EXPECT_FALSE(graph.player->isPlaying());
    EXPECT_TRUE(testkit::waitUntil([&] { return completions.count == 3; }));
    graph.render(128);
    EXPECT_EQ(graph.left[256], 0.0f);
    // A new start plays what is scheduled from then on, from player frame 0.
    graph.player->scheduleBuffer(numbered(10), {});
    graph.player->play();
    graph.render(128);
    // 256 frames before the stop and 128 silent ones after it put the new buffer's frame 0 at
    // output frame 384.
    EXPECT_FLOAT_EQ(graph.left[384], 1000.0f);
}

TEST(AVAudioPlayerNode, VolumePanAndAOneChannelBuffer) {
    PlayerGraph graph;
    graph.player->setVolume(0.5f);
    graph.player->setPan(1.0f);
    graph.player->scheduleBuffer(numbered(64, 1), {});
    graph.player->play();
    graph.render(64);
    // Full right pan silences the left side; the mono channel feeds both sides.
    EXPECT_NEAR(graph.left[10], 0.0f, 1e-3f);
    // Frame 10 of the mono buffer holds 1010. Full pan leaves the right side at full gain, so only
    // the volume of 0.5 applies, giving 505.
    EXPECT_FLOAT_EQ(graph.right[10], 0.5f * 1010.0f);
    // Values out of range are clamped and not refused: a volume below 0 becomes 0, and a pan below
    // -1 becomes -1.
    graph.player->setVolume(-1.0f);
    EXPECT_EQ(graph.player->volume(), 0.0f);
    graph.player->setPan(-3.0f);
    EXPECT_EQ(graph.player->pan(), -1.0f);
}

TEST(AVAudioPlayerNode, PlaysFileSegmentsReadAheadFromTheDisk) {
    avfaudiotest::ScratchFolder folder("player-node");
    const auto path = folder.path / "numbers.wav";
    {
        // The writer goes out of scope at the end of this block, before the same path is opened
        // for reading.
        auto file = AVAudioFile::forWriting(path, audioSettings(stereo()));
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE((*file)->writeFromBuffer(*numbered(3000)).has_value());
    }
    auto file = AVAudioFile::forReading(path);
    ASSERT_TRUE(file.has_value());

    PlayerGraph graph;
    Completions completions;
    graph.player->scheduleSegment(*file, 500, 1000, std::nullopt, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                                  completions.handler());
    graph.player->scheduleSegment(*file, 2900, 1000, std::nullopt,
                                  AVAudioPlayerNodeCompletionCallbackType::dataRendered, completions.handler());
    // Rendering below runs as fast as it can, with no real-time pause for the disk, so frames have
    // to be read ahead before play() for the underrun count to stay 0.
    graph.player->prepare(1000);
    graph.player->play();
    // render() appends to these vectors inside the watched scope. 1280 frames fit the 4096
    // reserved, so the test itself does not allocate there.
    graph.left.reserve(4096);
    graph.right.reserve(4096);
    {
        platform::RenderThreadScope scope;
        testkit::RenderAllocationWatch watch;
        graph.render(1280);
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(watch.releases(), 0u);
    }
    // The first segment starts at file frame 500, so output frame 0 holds 1500.
    for (int i = 0; i < 1000; i += 37) ASSERT_FLOAT_EQ(graph.left[i], 1500.0f + i) << i;
    // The second segment is cut to the 100 frames the file holds after frame 2900.
    EXPECT_FLOAT_EQ(graph.right[1000], 4900.0f);
    // Right samples are 2000 plus the file frame: frame 2900 gives 4900, and the last one, 2999,
    // gives 4999.
    EXPECT_FLOAT_EQ(graph.right[1099], 4999.0f);
    EXPECT_EQ(graph.right[1100], 0.0f);
    EXPECT_EQ(graph.player->underrunCount(), 0u);
    EXPECT_TRUE(testkit::waitUntil([&] { return completions.count == 2; }));

    // A segment without frames is refused.
    platform::CapturedLog log;
    // Frame 3000 is one past the file's last frame, so cutting the segment to the file's end
    // leaves nothing.
    graph.player->scheduleSegment(*file, 3000, 10, std::nullopt, AVAudioPlayerNodeCompletionCallbackType::dataRendered,
                                  completions.handler());
    EXPECT_TRUE(testkit::waitForLogLine(log, "holds no frames"));
}
