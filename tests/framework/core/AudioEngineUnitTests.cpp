/*
 * Renders single cycles of an audio unit that hosts an engine and checks what comes out for a
 * constant input of 0.5. A cycle goes from the unit's pull callback through the hosted graph into
 * the caller's two buffers, and when the engine is stopped the input arrives there unchanged. The
 * graph and the bus formats are set up before render resources are allocated, because the engine
 * is ready to render only between allocation and deallocation.
 */
#include "framework/core/AudioEngineUnit.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::shared_ptr<AudioEngineUnit> makeUnit() {
    return std::static_pointer_cast<AudioEngineUnit>(*AUAudioUnit::make<AudioEngineUnit>(AudioComponentDescription{}, 0));
}

// Renders 128 frames of constant 0.5 input through the unit into `left`/`right`.
OSStatus renderHalf(AudioEngineUnit& unit, std::vector<float>& left, std::vector<float>& right) {
    AudioBufferList out;
    out.mNumberBuffers = 2;
    // The buffer list only points at the caller's vectors, so each must hold at least 128 floats;
    // the byte size is 128 * 4 = 512.
    out.mBuffers[0] = {1, 128 * 4, left.data()};
    out.mBuffers[1] = {1, 128 * 4, right.data()};
    auto pull = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t frames, std::int64_t,
                   AudioBufferList* in) -> OSStatus {
        for (std::uint32_t c = 0; c < in->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) in->channel(c)[f] = 0.5f;
        return noErr;
    };
    AudioTimeStamp ts;
    // The scope object lives until render has returned, so the whole render call runs inside it.
    platform::RenderThreadScope scope;
    return unit.render(nullptr, &ts, 128, 0, &out, pull);
}

TEST(AudioEngineUnit, ACycleRendersTheHostedGraphFromTheUnitsInput) {
    auto unit = makeUnit();
    auto& engine = *unit->audioEngine();
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine.attach(mixer);
    const auto stereo = *AVAudioFormat::standardFormat(44100, 2);
    engine.connect(engine.inputNode(), mixer, stereo);
    engine.connect(mixer, engine.outputNode(), stereo);
    mixer->setOutputVolume(0.5f);
    ASSERT_TRUE(unit->allocateRenderResources());
    // Filling with -1 makes a frame that was not written stand out from both silence and the
    // expected level.
    std::vector<float> left(128, -1.0f), right(128, -1.0f);
    ASSERT_EQ(renderHalf(*unit, left, right), noErr);
    // The input of 0.5 times the mixer volume of 0.5 gives 0.25, which shows that the sound went
    // through the graph and was not just passed on.
    EXPECT_FLOAT_EQ(left[0], 0.25f);
    EXPECT_FLOAT_EQ(right[127], 0.25f);
    unit->deallocateRenderResources();
    EXPECT_FALSE(engine.isInManualRenderingMode());
}

TEST(AudioEngineUnit, ACycleTheEngineCannotRenderPassesTheInputThrough) {
    auto unit = makeUnit();
    ASSERT_TRUE(unit->allocateRenderResources());
    // Stopping comes after allocation, so the unit still accepts the cycle and only its engine is
    // unable to render.
    unit->audioEngine()->stop();
    std::vector<float> left(128, -1.0f), right(128, -1.0f);
    ASSERT_EQ(renderHalf(*unit, left, right), noErr);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[127], 0.5f);
    unit->deallocateRenderResources();
}

TEST(AudioEngineUnit, TheEngineRendersInTheOutputBusFormatSetBeforeAllocation) {
    auto unit = makeUnit();
    EXPECT_EQ(unit->audioEngine()->manualRenderingFormat()->sampleRate(), 44100.0);
    const auto mono48k = *AVAudioFormat::standardFormat(48000, 1);
    // The engine starts at 44100 Hz and takes the output bus format at allocation, so a format set
    // after that step would come too late for this check.
    ASSERT_TRUE((*unit->outputBusses())[0]->setFormat(mono48k));
    ASSERT_TRUE((*unit->inputBusses())[0]->setFormat(mono48k));
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_EQ(*unit->audioEngine()->manualRenderingFormat(), mono48k);
    unit->deallocateRenderResources();
}

} // namespace
