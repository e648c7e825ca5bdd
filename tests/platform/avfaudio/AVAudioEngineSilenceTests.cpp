#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/NodeFullRendering.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace {

constexpr AVAudioFrameCount kFrames = 64;

// A voice: while playing it writes a constant, stopped it is silent and says so; it counts the
// cycles it rendered and the frames it was moved over instead.
class Voice : public AVAudioNode {
public:
    explicit Voice(float value) : value_(value) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void play(bool on) { playing_.store(on); }
    int renders() const { return renders_.load(); }
    AVAudioFramePosition skippedFrames() const { return skipped_.load(); }

    AVAudioFrameCount tailFrames(double) const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return playing_.load(std::memory_order_relaxed); }
    void skip(const RenderCycle& cycle) noexcept override { skipped_.fetch_add(cycle.frameCount); }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        renders_.fetch_add(1);
        const float v = playing_.load(std::memory_order_relaxed) ? value_ : 0.0f;
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) output.channel(c)[i] = v;
    }

private:
    float value_;
    std::atomic<bool> playing_{false};
    std::atomic<int> renders_{0};
    std::atomic<AVAudioFramePosition> skipped_{0};
};

// An echo that halves every frame: input plus the echo of the last frame, one per channel. Its
// tail has rung out once quiet for `tail` frames.
class Echo : public AVAudioNode {
public:
    explicit Echo(AVAudioFrameCount tail) : tail_(tail) {}
    int renders() const { return renders_.load(); }
    AVAudioFrameCount tailFrames(double) const noexcept override { return tail_; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        renders_.fetch_add(1);
        const AudioBufferList* in = cycle.input(0);
        for (std::uint32_t c = 0; c < output.mNumberBuffers && c < 2; ++c) {
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) {
                const float x = in && !cycle.isInputSilent(0) ? in->channel(c)[i] : 0.0f;
                state_[c] = x + 0.5f * state_[c];
                output.channel(c)[i] = state_[c];
            }
        }
    }

private:
    AVAudioFrameCount tail_;
    float state_[2] = {0.0f, 0.0f};
    std::atomic<int> renders_{0};
};

struct Rig {
    std::shared_ptr<AVAudioEngine> engine = offlineEngine(stereo(), 512);
    std::shared_ptr<Voice> a = std::make_shared<Voice>(0.25f);
    std::shared_ptr<Voice> b = std::make_shared<Voice>(0.5f);
    std::shared_ptr<AVAudioMixerNode> mixer = std::make_shared<AVAudioMixerNode>();
    std::shared_ptr<Echo> echo;
    std::shared_ptr<AVAudioPCMBuffer> buffer;

    explicit Rig(AVAudioFrameCount echoTail) : echo(std::make_shared<Echo>(echoTail)) {
        for (const auto& node : std::vector<std::shared_ptr<AVAudioNode>>{a, b, mixer, echo}) engine->attach(node);
        engine->connect(a, mixer, 0, 0, stereo());
        engine->connect(b, mixer, 0, 1, stereo());
        engine->connect(mixer, echo, stereo());
        engine->connect(echo, engine->outputNode(), stereo());
        mixer->setOutputVolume(0.5f);
        buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        EXPECT_TRUE(engine->start());
    }
    // Renders a cycle; returns its left channel.
    std::vector<float> cycle() {
        EXPECT_TRUE(engine->renderOffline(kFrames, *buffer).has_value());
        const float* left = buffer->floatChannelData()[0];
        return std::vector<float>(left, left + kFrames);
    }
    float peak() {
        float p = 0;
        for (const float v : cycle()) p = std::max(p, std::fabs(v));
        return p;
    }
};

class AVAudioEngineSilence : public ::testing::Test {
protected:
    void TearDown() override { platform::NodeFullRendering::setOn(false); }
};

} // namespace

TEST_F(AVAudioEngineSilence, NodesThatCannotBeHeardAreLeftOutWithTheirClocksMovedAndSoundComesBackAtOnce) {
    Rig rig(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(rig.a->renders(), 0) << "a stopped voice is left out";
    EXPECT_EQ(rig.a->skippedFrames(), 4 * kFrames) << "its clock is moved over every cycle left out";
    EXPECT_EQ(rig.echo->renders(), 0) << "a stage without tail after silence is left out";

    rig.a->play(true);
    const auto sounding = rig.cycle();
    EXPECT_FLOAT_EQ(sounding[0], 0.25f * 0.5f) << "the voice at the mixer's volume";
    EXPECT_FLOAT_EQ(sounding.back(), 0.25f * 0.5f * 2.0f) << "with its echo settled";
    EXPECT_EQ(rig.a->renders(), 1);
    EXPECT_EQ(rig.b->renders(), 0) << "the mixer sums the sounding voice only";
    EXPECT_EQ(rig.echo->renders(), 1);

    rig.mixer->setOutputVolume(0);
    EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(rig.a->renders(), 2);
    EXPECT_EQ(rig.echo->renders(), 1) << "a mixer switched off by its volume gives silence";
    rig.mixer->setOutputVolume(0.5f);

    rig.a->play(false);
    EXPECT_EQ(rig.peak(), 0.0f) << "silence at once when the stages have no tail";
    EXPECT_EQ(rig.peak(), 0.0f) << "and it stays cleared";
    EXPECT_EQ(rig.a->renders(), 2);
}

TEST_F(AVAudioEngineSilence, ATailIsRenderedUntilHeardQuietForItsLengthThenLeftOut) {
    Rig rig(3 * kFrames);
    rig.a->play(true);
    rig.cycle();
    rig.a->play(false);
    const int rendersBefore = rig.echo->renders();
    // The echo halves each frame: below the quiet level within the first silent cycle.
    const auto first = rig.cycle();
    EXPECT_GT(first[0], 0.1f) << "the tail sounds";
    for (int i = 0; i < 6; ++i) rig.cycle();
    EXPECT_EQ(rig.echo->renders() - rendersBefore, 4) << "the cycle that rang out, then three quiet ones";
    EXPECT_EQ(rig.peak(), 0.0f);
}

TEST_F(AVAudioEngineSilence, UnderFullNodeRenderingEveryNodeRendersEveryCycleAndSoundsTheSame) {
    std::vector<float> quick, full;
    for (const bool fullRendering : {false, true}) {
        platform::NodeFullRendering::setOn(fullRendering);
        Rig rig(2 * kFrames);
        auto& out = fullRendering ? full : quick;
        const testkit::RenderAllocationWatch allocations;
        for (int round = 0; round < 3; ++round) {
            rig.a->play(true);
            rig.b->play(round == 1);
            for (int i = 0; i < 2; ++i) for (const float v : rig.cycle()) out.push_back(v);
            rig.a->play(false);
            rig.b->play(false);
            for (int i = 0; i < 8; ++i) for (const float v : rig.cycle()) out.push_back(v);
        }
        EXPECT_EQ(allocations.allocations(), 0u);
        if (fullRendering) {
            EXPECT_EQ(rig.a->renders(), 30);
            EXPECT_EQ(rig.b->renders(), 30);
            EXPECT_EQ(rig.echo->renders(), 30);
        } else {
            EXPECT_EQ(rig.a->renders(), 6);
            EXPECT_EQ(rig.b->renders(), 2);
            EXPECT_LT(rig.echo->renders(), 30);
        }
    }
    ASSERT_EQ(quick.size(), full.size());
    for (std::size_t i = 0; i < quick.size(); ++i)
        ASSERT_NEAR(quick[i], full[i], 1e-6f) << "frame " << i << " (cycle " << i / kFrames << ")";
}

TEST_F(AVAudioEngineSilence, ANodeThatSaysNothingOfItsTailIsRenderedEveryCycle) {
    auto engine = offlineEngine(stereo(), 512);
    auto voice = std::make_shared<Voice>(0.25f);
    auto probe = std::make_shared<Probe>(16);
    engine->attach(voice);
    engine->attach(probe);
    engine->connect(voice, probe, stereo());
    engine->connect(probe, engine->outputNode(), stereo());
    ASSERT_TRUE(engine->start());
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(engine->renderOffline(kFrames, *buffer).has_value());
    EXPECT_EQ(voice->renders(), 0);
    EXPECT_EQ(probe->count(), 5u) << "its input was silent, but it may sound on its own";
    EXPECT_EQ(probe->record(4).first, 0.0f);
}
