/*
 * Drives AVAudioUnit and AVAudioUnitEffect with a small in-process audio unit instead of an
 * installed one. The unit is registered under a component description, a node is instantiated from
 * that description, and an engine in offline manual rendering pulls audio through it. A constant
 * source feeds the unit, so the rendered samples show whether the pull chain worked. Registration
 * has to come before instantiation, and two tests check the failure when it has not happened.
 */
#include "platform/avfaudio/AVAudioUnit.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A unit with one input and one output bus that doubles what it pulls.
class DoublingUnit : public AUAudioUnit {
public:
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputs_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

protected:
    // Builds the buses. Until this has run, inputs_ and outputs_ are null and so are the results
    // of the bus accessors. Both arrays receive the unit's allocationFlag().
    std::expected<void, Error> initWithComponentDescription() override {
        const auto stereo = *AVAudioFormat::standardFormat(44100, 2);
        inputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                         std::vector{*AUAudioUnitBus::create(stereo)});
        outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output,
                                                          std::vector{*AUAudioUnitBus::create(stereo)});
        return {};
    }
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent*,
                            AURenderPullInputBlock pull) noexcept override {
        AudioUnitRenderActionFlags flags = 0;
        // Input bus 0 is pulled straight into the output list, so the doubling below works in
        // place and needs no scratch buffer. A failed pull returns its status before any sample is
        // scaled.
        if (const OSStatus s = pull(&flags, ts, frames, 0, out); s != noErr) return s;
        for (std::uint32_t c = 0; c < out->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) out->channel(c)[f] *= 2.0f;
        return noErr;
    }

private:
    // Gives AUAudioUnit's members, make<DoublingUnit> among them, access to the non-public parts
    // of this class.
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
    std::shared_ptr<AUAudioUnitBusArray> inputs_, outputs_;
};

// A source node without inputs. Its value 0.125 and the doubled 0.25 are exact in binary floating
// point, so the test can compare with equality.
class Constant : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < cycle.frameCount; ++f) output.channel(c)[f] = 0.125f;
    }
};

std::shared_ptr<AVAudioUnit> doublingNode() {
    const AudioComponentDescription d{platform::fourCharCode("aufx"), platform::fourCharCode("dbl2"),
                                      platform::fourCharCode("Test"), 0, 0};
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<DoublingUnit>, d, "Doubling", 1);
    std::shared_ptr<AVAudioUnit> node;
    // The callback writes to a local by reference, so it must run before instantiate returns. If
    // no unit is made, the null node reaches the caller, which asserts on it.
    AVAudioUnit::instantiate(d, 0, [&](auto made, auto) { node = made; });
    return node;
}

TEST(AVAudioUnit, TheEngineRendersTheUnitWhichPullsItsConnectedInputOrSilence) {
    const auto stereo = *AVAudioFormat::standardFormat(44100, 2);
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected input" : "unconnected input");
        auto engine = std::make_shared<AVAudioEngine>();
        ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo, 256));
        auto unitNode = doublingNode();
        ASSERT_NE(unitNode, nullptr);
        EXPECT_EQ(unitNode->numberOfInputs(), 1u);
        engine->attach(unitNode);
        if (connected) {
            auto source = std::make_shared<Constant>();
            engine->attach(source);
            engine->connect(source, unitNode, stereo);
        }
        engine->connect(unitNode, engine->outputNode(), stereo);
        // Attaching and connecting must leave the unit unallocated; the checks after start() show
        // that starting is what allocates it, with the engine's 256-frame maximum.
        EXPECT_FALSE(unitNode->auAudioUnit()->renderResourcesAllocated());
        ASSERT_TRUE(engine->start());
        EXPECT_TRUE(unitNode->auAudioUnit()->renderResourcesAllocated());
        EXPECT_EQ(unitNode->auAudioUnit()->maximumFramesToRender(), 256u);
        auto buffer = AVAudioPCMBuffer::create(stereo, 256);
        // Created after start() and after the buffer, so that only allocations made during the
        // render are counted.
        testkit::RenderAllocationWatch watch;
        ASSERT_TRUE(engine->renderOffline(256, *buffer));
        EXPECT_EQ(watch.allocations(), 0u);
        // The last frame of the second channel shows that both channels were filled to the end:
        // 0.125 * 2 = 0.25 when connected, and silence doubled is still 0.
        EXPECT_EQ(buffer->floatChannelData()[1][255], connected ? 0.25f : 0.0f);
        engine->stop();
        EXPECT_FALSE(unitNode->auAudioUnit()->renderResourcesAllocated());
        engine->disableManualRenderingMode();
    }
}

TEST(AVAudioUnit, InstantiatingAnUnknownDescriptionGivesNoNodeAndTheError) {
    // Without this flag the test would pass even if the callback, which holds the other checks,
    // never ran.
    bool called = false;
    AVAudioUnit::instantiate(AudioComponentDescription{1, 2, 3, 0, 0}, 0, [&](auto node, auto error) {
        called = true;
        EXPECT_EQ(node, nullptr);
        EXPECT_TRUE(error.has_value());
    });
    EXPECT_TRUE(called);
}

} // namespace

#include "platform/avfaudio/AVAudioUnitEffect.hpp"

namespace {

TEST(AVAudioUnitEffect, IsMadeAtOnceFromARegisteredDescriptionAndForwardsBypass) {
    // This description differs from the one in doublingNode, so the first create fails even if
    // that unit was registered earlier in the same process.
    const AudioComponentDescription d{platform::fourCharCode("aufx"), platform::fourCharCode("dbl3"),
                                      platform::fourCharCode("appl"), 0, 0};
    Error error;
    EXPECT_EQ(AVAudioUnitEffect::create(d, &error), nullptr);
    EXPECT_NE(error.code, 0);
    AUAudioUnit::registerSubclass(&AUAudioUnit::make<DoublingUnit>, d, "Built-in doubling", 1);
    auto effect = AVAudioUnitEffect::create(d);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->bypass());
    effect->setBypass(true);
    // Read from the underlying audio unit rather than the node, which proves that setBypass was
    // passed on.
    EXPECT_TRUE(effect->auAudioUnit()->shouldBypassEffect());
}

} // namespace
