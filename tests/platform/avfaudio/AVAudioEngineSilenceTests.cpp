#include "EngineTestNodes.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"
#include "platform/avfaudio/BuiltInEffectUnit.hpp"
#include "platform/avfaudio/BuiltInEffects.hpp"
#include "platform/avfaudio/NodeFullRendering.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "support/AllocationCounter.hpp"
#include "support/OfflineChain.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <utility>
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

// The plan looks at its nodes' taps only after a tap changed somewhere: a tap installed on a
// node left out, after cycles that found none, gets every cycle from the next one on (the
// node's silence, then its sound), and once removed gets none.
TEST_F(AVAudioEngineSilence, ATapOnALeftOutNodeGetsEveryCycleFromItsInstallationOnAndNoneAfterItsRemoval) {
    Rig rig(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(rig.echo->renders(), 0) << "the echo is left out";
    std::mutex mutex;
    std::vector<AVAudioFramePosition> starts;
    std::vector<float> peaks;
    std::atomic<int> buffers{0};
    rig.echo->installTap(0, kFrames, std::nullopt,
                         [&](const std::shared_ptr<AVAudioPCMBuffer>& b, const AVAudioTime& when) {
                             float p = 0;
                             for (AVAudioFrameCount i = 0; i < b->frameLength(); ++i)
                                 p = std::max(p, std::fabs(b->floatChannelData()[0][i]));
                             std::lock_guard lock(mutex);
                             starts.push_back(when.sampleTime());
                             peaks.push_back(p);
                             buffers.fetch_add(1);
                         });
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    rig.a->play(true);
    EXPECT_GT(rig.peak(), 0.1f);
    ASSERT_TRUE(testkit::waitUntil([&] { return buffers.load() == 3; }));
    rig.echo->removeTap(0);
    for (int i = 0; i < 3; ++i) rig.cycle();
    std::lock_guard lock(mutex);
    ASSERT_EQ(starts.size(), 3u) << "no cycle after the removal";
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], AVAudioFramePosition((3 + i) * kFrames)) << "buffer " << i;
    EXPECT_EQ(peaks[0], 0.0f);
    EXPECT_EQ(peaks[1], 0.0f);
    EXPECT_FLOAT_EQ(peaks[2], 0.25f * 0.5f * 2.0f) << "the voice through the mixer and its settled echo";
}

// A stage rendered every cycle that notes the frame length of its input list each cycle.
class LengthProbe : public AVAudioNode {
public:
    std::vector<std::pair<AVAudioFrameCount, AVAudioFrameCount>> seen; // (cycle's frames, input's length)
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        const AudioBufferList* in = cycle.input(0);
        if (seen.size() < seen.capacity()) seen.emplace_back(cycle.frameCount, in ? in->frameCapacity() : ~0u);
        output.clear(cycle.frameCount);
    }
};

// A node left out keeps its output's frame length from cycle to cycle only while the cycles
// keep theirs: a consumer reads each cycle's length from it, a cycle of no frames too, and so
// after cycles in which the node rendered.
TEST_F(AVAudioEngineSilence, AnOutputLeftOutTakesEachCyclesFrameLength) {
    auto engine = offlineEngine(stereo(), 512);
    auto voice = std::make_shared<Voice>(0.25f);
    auto mixer = std::make_shared<AVAudioMixerNode>();
    auto probe = std::make_shared<LengthProbe>();
    probe->seen.reserve(16);
    for (const auto& node : std::vector<std::shared_ptr<AVAudioNode>>{voice, mixer, probe}) engine->attach(node);
    engine->connect(voice, mixer, stereo());
    engine->connect(mixer, probe, stereo());
    engine->connect(probe, engine->outputNode(), stereo());
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    ASSERT_TRUE(engine->start());
    const AVAudioFrameCount lengths[] = {64, 64, 16, 0, 0, 64, 512, 32, 64, 0, 48};
    const bool playing[] = {false, false, false, false, false, false, false, false, true, false, false};
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        voice->play(playing[i]);
        ASSERT_TRUE(engine->renderOffline(lengths[i], *buffer).has_value());
    }
    EXPECT_EQ(voice->renders(), 1) << "the voice and its mixer are left out but while it plays";
    ASSERT_EQ(probe->seen.size(), std::size(lengths));
    for (std::size_t i = 0; i < probe->seen.size(); ++i)
        EXPECT_EQ(probe->seen[i].second, lengths[i]) << "cycle " << i << " of " << lengths[i] << " frames";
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

namespace {

// A voice that rests while stopped: starting or stopping it raises its group's wake.
class RestingVoice : public Voice {
public:
    using Voice::Voice;
    void play(bool on, bool wake = true) {
        Voice::play(on);
        if (wake) raiseWake();
    }
    bool rests() const noexcept override { return !soundsWithoutInput(); }
};

// Two resting voices summed by a mixer that rests as a group, then the echo.
struct GroupRig {
    std::shared_ptr<AVAudioEngine> engine = offlineEngine(stereo(), 512);
    std::shared_ptr<RestingVoice> a = std::make_shared<RestingVoice>(0.25f);
    std::shared_ptr<RestingVoice> b = std::make_shared<RestingVoice>(0.5f);
    std::shared_ptr<AVAudioMixerNode> mixer = std::make_shared<AVAudioMixerNode>();
    std::shared_ptr<Echo> echo = std::make_shared<Echo>(0);
    std::shared_ptr<AVAudioPCMBuffer> buffer;

    GroupRig() {
        mixer->restAsGroup();
        for (const auto& node : std::vector<std::shared_ptr<AVAudioNode>>{a, b, mixer, echo}) engine->attach(node);
        engine->connect(a, mixer, 0, 0, stereo());
        engine->connect(b, mixer, 0, 1, stereo());
        engine->connect(mixer, echo, stereo());
        engine->connect(echo, engine->outputNode(), stereo());
        buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        EXPECT_TRUE(engine->start());
    }
    float peak(AVAudioFrameCount frames = kFrames) {
        EXPECT_TRUE(engine->renderOffline(frames, *buffer).has_value());
        float p = 0;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (AVAudioFrameCount i = 0; i < frames; ++i) p = std::max(p, std::fabs(buffer->floatChannelData()[c][i]));
        return p;
    }
};

} // namespace

// Once every node of the group rests, the cycles leave the group out as one: its voices are
// neither rendered nor moved. A raised wake renders the group again in the next cycle, at the
// voice's level; without a wake the group stays out. A tap on a member wakes the group and
// keeps it rendered, so the tap gets every cycle.
TEST_F(AVAudioEngineSilence, ARestingGroupIsLeftOutAsOneUntilItsWakeIsRaised) {
    GroupRig rig;
    EXPECT_EQ(rig.peak(), 0.0f);
    const AVAudioFramePosition skippedOnce = rig.a->skippedFrames();
    EXPECT_EQ(skippedOnce, kFrames) << "the first cycle visits every node and finds the group resting";
    const std::uint64_t groupCycles = platform::RenderPlan::restingGroupCycles();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(platform::RenderPlan::restingGroupCycles() - groupCycles, 3u);
    EXPECT_EQ(rig.a->skippedFrames(), skippedOnce) << "a resting group's voices are not visited";
    EXPECT_EQ(rig.a->renders(), 0);

    rig.a->play(true);
    EXPECT_FLOAT_EQ(rig.peak(), 0.25f * 2.0f) << "woken at once: the voice with its echo";
    rig.a->play(false);
    EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(rig.peak(32), 0.0f) << "a shorter cycle of a resting group is silent";
    EXPECT_EQ(rig.peak(512), 0.0f) << "and so is a longer one";

    rig.b->play(true, false);
    EXPECT_EQ(rig.peak(), 0.0f) << "a change that raises no wake is not heard while the group rests";
    rig.b->raiseWake();
    EXPECT_FLOAT_EQ(rig.peak(), 0.5f * 2.0f);
    rig.b->play(false);
    EXPECT_EQ(rig.peak(), 0.0f);

    rig.a->installTap(0, kFrames, std::nullopt, [](const std::shared_ptr<AVAudioPCMBuffer>&, const AVAudioTime&) {});
    const AVAudioFramePosition skippedBeforeTap = rig.a->skippedFrames();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(rig.a->skippedFrames() - skippedBeforeTap, 4 * kFrames) << "a tapped member keeps its group rendered";
    rig.a->removeTap(0);
}

// Under full node rendering, and in a graph where a member also feeds a node outside the
// group, no group is made.
TEST_F(AVAudioEngineSilence, AGroupIsMadeOnlyOfNodesThatFeedNothingElse) {
    {
        auto engine = offlineEngine(stereo(), 512);
        auto a = std::make_shared<RestingVoice>(0.25f);
        auto b = std::make_shared<RestingVoice>(0.5f);
        auto mixer = std::make_shared<AVAudioMixerNode>();
        auto outside = std::make_shared<AVAudioMixerNode>();
        auto sum = std::make_shared<AVAudioMixerNode>();
        mixer->restAsGroup();
        for (const auto& node : std::vector<std::shared_ptr<AVAudioNode>>{a, b, mixer, outside, sum}) engine->attach(node);
        engine->connect(a, {AVAudioConnectionPoint(mixer, 0), AVAudioConnectionPoint(outside, 0)}, 0, stereo());
        engine->connect(b, mixer, 0, 1, stereo());
        engine->connect(mixer, sum, 0, 0, stereo());
        engine->connect(outside, sum, 0, 1, stereo());
        engine->connect(sum, engine->outputNode(), stereo());
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        ASSERT_TRUE(engine->start());
        const std::uint64_t groupCycles = platform::RenderPlan::restingGroupCycles();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(engine->renderOffline(kFrames, *buffer).has_value());
        EXPECT_EQ(platform::RenderPlan::restingGroupCycles(), groupCycles) << "voice a feeds a mixer outside";
        EXPECT_EQ(b->skippedFrames(), 4 * kFrames) << "every node is visited";
    }
    platform::NodeFullRendering::setOn(true);
    GroupRig rig;
    const std::uint64_t groupCycles = platform::RenderPlan::restingGroupCycles();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.peak(), 0.0f);
    EXPECT_EQ(platform::RenderPlan::restingGroupCycles(), groupCycles);
    EXPECT_EQ(rig.a->renders(), 4);
}

namespace {

// A processor that keeps the level its input last had and, while held (parameter 0 above 0.5),
// adds it to its output: rendered from silence it then sounds at that level, and says so by a
// tail that never ends. Let go, silent input gives silence at once (no tail). It counts the
// frames it was moved over instead of rendered.
class HeldLevel final : public platform::BuiltInEffectDSP {
public:
    void prepare(int channels, double, std::uint32_t) override { channels_ = channels; }
    void reset() noexcept override { level_ = 0.0f; }
    void process(std::span<float> values, const float* const* input, float* const* output,
                 std::uint32_t frames) noexcept override {
        const float added = values[0] > 0.5f ? level_ : 0.0f;
        for (std::uint32_t i = 0; i < frames; ++i)
            if (input[0][i] != 0.0f) level_ = input[0][i];
        for (int c = 0; c < channels_; ++c)
            for (std::uint32_t i = 0; i < frames; ++i) output[c][i] = input[c][i] + added;
    }
    std::uint32_t silentInputTailFrames(std::span<const float> values) const noexcept override {
        return values[0] > 0.5f ? kUnboundedTail : 0;
    }
    void skipFrames(std::span<const float>, std::uint32_t frames) noexcept override {
        skipped.fetch_add(frames, std::memory_order_relaxed);
    }
    std::atomic<std::uint64_t> skipped{0};

private:
    int channels_ = 0;
    float level_ = 0.0f;
};

std::shared_ptr<AVAudioUnit> heldLevelEffect() {
    auto unit = platform::BuiltInEffectUnit::make(
        AudioComponentDescription{}, 0, {platform::BuiltInParameter{0, 0.0f, 1.0f, 0.0f}},
        [] { return std::make_unique<HeldLevel>(); });
    EXPECT_TRUE(unit.has_value());
    return std::make_shared<AVAudioUnit>(*unit);
}

// A built-in delay that gives back, 10 ms later, only what it was given.
std::shared_ptr<AVAudioUnit> plainDelay() {
    auto delay = AVAudioUnitEffect::create(platform::builtInEffectDescription(platform::fourCharCode("dely")));
    EXPECT_NE(delay, nullptr);
    const AudioUnit unit = delay->audioUnit();
    EXPECT_EQ(AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, 100.0f, 0), noErr); // all wet
    EXPECT_EQ(AudioUnitSetParameter(unit, 1, kAudioUnitScope_Global, 0, 0.01f, 0), noErr);  // 10 ms
    EXPECT_EQ(AudioUnitSetParameter(unit, 2, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);   // no feedback
    return delay;
}

// A render notify that writes a quarter of full scale into the output after each render.
OSStatus writeAQuarter(void*, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, std::uint32_t,
                       std::uint32_t frames, AudioBufferList* data) {
    if (!(*flags & kAudioUnitRenderAction_PostRender)) return noErr;
    for (std::uint32_t c = 0; c < data->mNumberBuffers; ++c)
        for (std::uint32_t i = 0; i < frames; ++i) data->channel(c)[i] = 0.25f;
    return noErr;
}

} // namespace

// A unit left out on its own answer (silent input, no tail) is left out in the cycles after
// without being asked again while it tells no change, its clocks moved all the same. Each
// change that turns its answer has it rendered in the very next cycle: what it holds is heard
// at its level, where without the change it stays silent.
TEST_F(AVAudioEngineSilence, AUnitLeftOutOnItsAnswerIsRenderedInTheNextCycleAfterEachChangeOfIt) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<AVAudioUnit>()> make;
        std::function<void(AUAudioUnit&)> beforeSilence; // while its input still sounds
        std::function<void(AUAudioUnit&)> change;        // while it is left out
        float level;                                     // heard in the cycle after the change
    };
    const auto nothing = [](AUAudioUnit&) {};
    const Case cases[] = {
        {"nothing changes", heldLevelEffect, nothing, nothing, 0.0f},
        {"a parameter set on a built-in effect", heldLevelEffect, nothing,
         [](AUAudioUnit& unit) {
             EXPECT_EQ(AudioUnitSetParameter(unit.audioUnit(), 0, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
         },
         0.5f},
        {"the bypass of a built-in delay lifted", plainDelay,
         [](AUAudioUnit& unit) { unit.setShouldBypassEffect(true); },
         [](AUAudioUnit& unit) { unit.setShouldBypassEffect(false); }, 0.5f},
        {"a render notify added", heldLevelEffect, nothing,
         [](AUAudioUnit& unit) { EXPECT_EQ(unit.addRenderNotify(writeAQuarter, nullptr), noErr); }, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = offlineEngine(stereo(), 512);
        auto source = std::make_shared<ConstantSource>(0.5f);
        auto effect = c.make();
        testkit::chainToOutput(*engine, source, effect, stereo());
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        ASSERT_TRUE(engine->start());
        const auto peak = [&] { return testkit::renderedStereoPeak(*engine, *buffer, kFrames); };
        AUAudioUnit& unit = *effect->auAudioUnit();
        for (int i = 0; i < 20; ++i) (void)peak(); // past the delay's first 10 ms
        EXPECT_GT(peak(), 0.4f);
        c.beforeSilence(unit);
        source->setValue(0.0f);
        EXPECT_EQ(peak(), 0.0f);
        const std::uint64_t leftOut = platform::RenderPlan::leftOutSteps();
        auto* held = dynamic_cast<HeldLevel*>(&static_cast<platform::BuiltInEffectUnit&>(unit).dsp());
        const std::uint64_t skipped = held ? held->skipped.load() : 0;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(peak(), 0.0f);
        EXPECT_EQ(platform::RenderPlan::leftOutSteps() - leftOut, 4u) << "the unit is left out";
        if (held) {
            EXPECT_EQ(held->skipped.load() - skipped, 4 * kFrames) << "its clocks move all the same";
        }
        c.change(unit);
        EXPECT_NEAR(peak(), c.level, 0.05f) << "the cycle after the change";
        engine->stop();
    }
}
