/*
 * Exercises the booster through its node interface inside an engine that renders offline. The
 * fixture builds a fresh engine and a level source for each test; a test creates a booster on that
 * source, calls play to connect it to the output and start the engine, then pulls blocks with
 * render. Property writes travel from the node through the audio unit's parameters to the kernel,
 * and the tests observe both ends. When instantiation fails the node still exists and keeps its
 * values without passing them on.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A source writing `value * (channel + 1)` on every channel.
class LevelSource : public AVAudioNode {
public:
    // Channels get different levels, so with 0.25 the left carries 0.25 and the right 0.5, and a
    // swapped channel shows up in the output.
    explicit LevelSource(float value) : value_(value) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < cycle.frameCount; ++f) output.channel(c)[f] = value_ * float(c + 1);
    }

private:
    float value_;
};

// A fresh engine of the facade in offline manual rendering, with a source node.
class BoosterGraph : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        // The new engine has to be in place before any node is created, because boosters attach to
        // the manager's current engine. Offline mode is then enabled while it is still stopped,
        // with at most 512 frames per cycle.
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        engine = VLManager::engine();
        ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format(), 512));
        source = std::make_shared<VLNode>(std::make_shared<LevelSource>(0.25f), true);
    }
    void TearDown() override {
        // The engine must stop before manual rendering can be turned off.
        engine->stop();
        engine->disableManualRenderingMode();
    }
    static AVAudioFormat format(AVAudioChannelCount channels = 2) {
        return *AVAudioFormat::standardFormat(44100, channels);
    }
    // The output format has to match the channel count that manual rendering was enabled with.
    void play(const std::shared_ptr<VLBooster>& booster, AVAudioChannelCount channels = 2) {
        engine->connect(booster->outputNode(), engine->outputNode(), format(channels));
        ASSERT_TRUE(engine->start());
    }
    std::shared_ptr<AVAudioPCMBuffer> render(AVAudioFrameCount frames = 256) {
        // The buffer always holds 512 frames, the engine's maximum, so `frames` may not exceed
        // that.
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        auto status = engine->renderOffline(frames, *buffer);
        EXPECT_TRUE(status.has_value());
        return buffer;
    }

    std::shared_ptr<AVAudioEngine> engine;
    std::shared_ptr<VLNode> source;
};

TEST_F(BoosterGraph, ConstructionRegistersInstantiatesAndAppliesTheGainAtOnce) {
    auto booster = VLBooster::create(source, 2.0);
    auto registration = AUAudioUnit::registration(VLBooster::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLBooster");
    // This is the largest 32-bit unsigned value.
    EXPECT_EQ(registration->version, 4294967295u);
    // The count is copied before the second booster is made. Each construction registers the
    // component again, even with no input node, so it must grow by exactly one.
    const auto before = registration->timesRegistered;
    VLBooster::create(nullptr, 1.0);
    EXPECT_EQ(AUAudioUnit::registration(VLBooster::ComponentDescription())->timesRegistered, before + 1);

    ASSERT_NE(booster->internalAU(), nullptr);
    EXPECT_EQ(booster->avAudioNode(), booster->avAudioUnit());
    EXPECT_EQ(booster->avAudioUnit()->engine(), engine);
    EXPECT_NE(booster->leftGainParameter(), nullptr);
    EXPECT_NE(booster->rightGainParameter(), nullptr);
    EXPECT_EQ(booster->gain(), 2.0);
    EXPECT_EQ(booster->leftGain(), 2.0);
    EXPECT_EQ(booster->rightGain(), 2.0);
    // 20 · log10(2) is about 6.0206.
    EXPECT_NEAR(booster->dB(), 6.0206, 1e-4);
    EXPECT_EQ(booster->rampDuration(), VLSettings::rampDuration());
    EXPECT_TRUE(booster->isStarted());

    play(booster);
    auto out = render();
    // Immediate: 2 from the first frame, not a ramp from 1.
    EXPECT_EQ(out->floatChannelData()[0][0], 0.5f);
    EXPECT_EQ(out->floatChannelData()[1][0], 1.0f);
    EXPECT_EQ(out->floatChannelData()[1][255], 1.0f);
}

TEST_F(BoosterGraph, GainWritesReachTheKernelOnlyWhenTheyChangeSomething) {
    auto booster = VLBooster::create(source, 1.0);
    // The observer captures this list by reference and records each parameter write in order,
    // which allows counting them.
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    booster->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    booster->setGain(1.0);
    EXPECT_TRUE(sent.empty()) << "the value it already holds sends nothing";
    booster->setGain(1.5);
    // One gain change is two writes, one per side; setting only the left afterwards adds a single
    // write, to address 0.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(booster->leftGain(), 1.5);
    EXPECT_EQ(booster->rightGain(), 1.5);
    booster->setLeftGain(1.0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back(), std::make_pair(AUParameterAddress{0}, 1.0f));
    booster->setDB(6.0);
    // 6 dB is 10^(6/20), about 1.9953. The tight tolerance requires the node to keep the gain in
    // double precision; a value rounded to float would miss it.
    EXPECT_NEAR(booster->gain(), std::pow(10.0, 0.3), 1e-12);
    EXPECT_NEAR(booster->rightGain(), 1.9953, 1e-4);
}

TEST_F(BoosterGraph, ChangesGlideOverTheRampDurationWhileRendering) {
    auto booster = VLBooster::create(source, 1.0);
    play(booster);
    // One block at the old gain comes first, so the change below happens while rendering and must
    // glide.
    render();
    booster->setRampDuration(0.01); // 441 frames
    booster->setGain(2.0);
    auto out = render(512);
    const float* left = out->floatChannelData()[0];
    EXPECT_EQ(left[0], 0.25f);
    // About 200/441 of the way the gain is near 1.45 and the level near 0.36, strictly between the
    // two ends.
    EXPECT_GT(left[200], 0.25f);
    EXPECT_LT(left[200], 0.5f);
    // The source level 0.25 times a gain step of 8/441 bounds the rise between neighbouring
    // frames, about 0.0045; a jump would be 0.25.
    for (int f = 1; f < 512; ++f) ASSERT_LE(left[f] - left[f - 1], 0.25f * 8.0f / 441.0f + 1e-6f) << f;
    EXPECT_EQ(left[511], 0.5f);
    EXPECT_FLOAT_EQ(booster->internalAU()->parameterWithAddress(VLBoosterDSP::rampDuration), 441.0f / 44100.0f);
}

TEST_F(BoosterGraph, AStoppedBoosterPassesItsInputBitForBitWithoutAllocating) {
    auto booster = VLBooster::create(source, 1.7);
    play(booster);
    booster->stop();
    EXPECT_FALSE(booster->isStarted());
    EXPECT_TRUE(booster->isBypassed());
    // The watch spans the switch in both directions. render() also creates a buffer in that span,
    // so the zero expected below concerns allocations made while rendering, not those of the test
    // itself.
    testkit::RenderAllocationWatch watch;
    auto out = render();
    EXPECT_EQ(out->floatChannelData()[0][100], 0.25f);
    EXPECT_EQ(out->floatChannelData()[1][100], 0.5f);
    booster->start();
    auto boosted = render();
    // The gain set before the stop is kept and applies again without being written anew.
    EXPECT_EQ(boosted->floatChannelData()[0][100], 0.25f * 1.7f);
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST_F(BoosterGraph, RenderingThroughTheEngineAllocatesNothing) {
    auto booster = VLBooster::create(source, 0.5);
    play(booster);
    // A single buffer is made up front and reused for all twenty cycles. The 0.005 s ramp of about
    // 220 frames ends within the first, so both the moving and the steady gain are covered.
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    booster->setRampDuration(0.005);
    booster->setGain(1.25);
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(engine->renderOffline(512, *buffer));
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

TEST_F(BoosterGraph, FailedInstantiationLeavesAPlaceholderNodeThatOnlyStoresValues) {
    struct Case { const char* name; AUInstantiationFault fault; bool unit; };
    // The last field says whether an audio unit is still expected: the first fault yields none,
    // the second a unit that has no parameters.
    const Case cases[] = {{"no unit", AUInstantiationFault::fail, false},
                          {"no parameter tree", AUInstantiationFault::noParameterTree, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CapturedLog log;
        // The fault is tied to the component description and lasts until it is reset, so it is
        // cleared right after construction to spare the boosters made later.
        AUAudioUnit::setInstantiationFault(VLBooster::ComponentDescription(), c.fault);
        auto booster = VLBooster::create(source, 2.0);
        AUAudioUnit::setInstantiationFault(VLBooster::ComponentDescription(), AUInstantiationFault::none);
        bool logged = false;
        for (const auto& m : log.messages()) logged = logged || m.find("Parameter Tree Failed") != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(booster->internalAU() != nullptr, c.unit);
        EXPECT_EQ(booster->leftGainParameter(), nullptr);
        // With no parameter to write to, the value is stored in the node and read back from there.
        booster->setGain(0.5);
        EXPECT_EQ(booster->gain(), 0.5);
        if (!c.unit) {
            EXPECT_EQ(booster->avAudioUnit(), nullptr);
            EXPECT_FALSE(booster->isStarted());
            booster->start(); // nothing to start
            EXPECT_FALSE(booster->isStarted());
        }
    }
}

TEST_F(BoosterGraph, MonoAndThreeChannelGraphsUseLeftThenRightGains) {
    for (AVAudioChannelCount channels : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        // The fixture enabled stereo rendering, and the format can only change after the engine is
        // stopped and manual mode is left.
        engine->stop();
        engine->disableManualRenderingMode();
        ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format(channels), 512));
        // The booster starts without an input so that the source can be connected explicitly with
        // this round's channel count.
        auto booster = VLBooster::create(nullptr, 1.0);
        engine->connect(source->outputNode(), booster->outputNode(), format(channels));
        booster->setLeftGain(2.0);
        booster->setRightGain(3.0);
        play(booster, channels);
        // The first block is discarded, giving a ramp from the initial gain of 1 time to finish
        // before samples are compared.
        render();
        auto out = render();
        for (AVAudioChannelCount c = 0; c < channels; ++c)
            EXPECT_EQ(out->floatChannelData()[c][100], 0.25f * float(c + 1) * (c == 0 ? 2.0f : 3.0f)) << c;
        // Both rounds share one engine, so the booster has to leave it before the next is
        // attached.
        booster->detach();
    }
}

} // namespace
