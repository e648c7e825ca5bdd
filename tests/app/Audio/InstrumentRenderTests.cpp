#include "GeneratedAssets.hpp"
#include "InstrumentFixture.hpp"

#include "app/Audio/LayerSounds.hpp"
#include "framework/Common/Nodes/VLConnectionOperators.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// The whole instrument on the generated sounds, every stage in the path.
class InstrumentRender : public InstrumentFixture {
protected:
    GeneratedAssets assets;

    // Renders `cycles` cycles of 256 frames under the allocation watch; returns the peak and
    // counts render-thread allocations into `allocations`.
    float renderCycles(int cycles) {
        float peak = 0;
        for (int c = 0; c < cycles; ++c) {
            auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
            testkit::RenderAllocationWatch watch;
            auto status = engine->renderOffline(256, *buffer);
            allocations += watch.allocations() + watch.releases();
            EXPECT_TRUE(status.has_value());
            for (std::uint32_t ch = 0; ch < 2; ++ch)
                for (std::uint32_t f = 0; f < buffer->frameLength(); ++f) {
                    const float s = buffer->floatChannelData()[ch][f];
                    EXPECT_TRUE(std::isfinite(s));
                    peak = std::max(peak, std::fabs(s));
                }
        }
        return peak;
    }
    void switchEveryStageOn() {
        auto& i = *instrument;
        i.tremolo->effect()->setDepth(0.5);
        i.crusher->effect()->setMix(0.5);
        i.distortionMixer->setBalance(0.5);
        i.filter->setCutoffFrequency(2000);
        i.delayMixer->setBalance(0.5);
        i.autopan->effect()->setDepth(0.5);
    }

    std::uint64_t allocations = 0;
};

TEST_F(InstrumentRender, NotesStartHoldAndReleaseThroughEveryStageWithoutAllocating) {
    ASSERT_EQ(loadLayerSounds(*instrument, kDefaultLayer1Sound, kDefaultLayer2Sound), 2);
    switchEveryStageOn();
    startRendering();
    renderCycles(2);
    for (std::uint8_t note : {48, 55, 60, 64, 67}) instrument->playNote(note, 100, 0, 300);
    const float held = renderCycles(40);
    for (std::uint8_t note : {48, 55, 60, 64, 67}) instrument->core->stopNoteOnBothLayers(note, 0);
    renderCycles(40);
    EXPECT_GT(held, 1e-3f) << "both layers sound";
    EXPECT_GT(instrument->ampTracker->amplitude(), 0.0f) << "the tracker hears the chain";
    EXPECT_EQ(allocations, 0u);
}

TEST_F(InstrumentRender, OscillatorLayersPlayReleaseAndStealWithoutAllocating) {
    auto& core = *instrument->core;
    core.layer1OscMode = true;
    core.layer2OscMode = true;
    core.layer2PWMMode = true;
    startRendering();
    for (std::uint8_t note = 48; note < 62; ++note) instrument->playNote(note, 100, 0, 0); // 14 on 12 voices
    const float held = renderCycles(20);
    for (std::uint8_t note = 48; note < 62; ++note) instrument->core->stopNoteOnBothLayers(note, 0);
    renderCycles(60); // past every fade and stop
    EXPECT_GT(held, 1e-3f);
    EXPECT_EQ(allocations, 0u);
    for (const auto& oscillator : core.realOsc1->oscillators) EXPECT_FALSE(oscillator->isStarted());
    for (const auto& oscillator : core.pwmOsc2->oscillators) EXPECT_FALSE(oscillator->isStarted());
    EXPECT_EQ(instrument->core->notePath().droppedCount(), 0u);
}

// A 20 Hz pulse, +1.5 for a quarter of each period and -0.5 for the rest (times `scale`):
// loud, asymmetric, no DC.
class AsymmetricPulse : public AVAudioNode {
public:
    std::atomic<float> scale{1.0f};
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        const float k = scale.load(std::memory_order_relaxed);
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            const float v = k * ((frame_ + f) % 2205 < 551 ? 1.5f : -0.5f);
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = v;
        }
        frame_ += cycle.frameCount;
    }

private:
    std::uint64_t frame_ = 0;
};

TEST_F(InstrumentRender, TheOutputNeverExceedsTheEndLimitersCeiling) {
    // The pulse enters at the dry sum ahead of the end limiter, which runs at its full amount
    // (pre-gain 0 dB) and at its default (-20 dB, with the pulse 20 dB louder); the master gains
    // stay at 1. Whatever the DC block takes out, the output stays within 0 dBFS.
    auto wave = std::make_shared<AsymmetricPulse>();
    auto pulse = std::make_shared<VLNode>(wave, true);
    pulse >> instrument->reverbMixer;
    for (const double preGain : {0.0, -20.0}) {
        SCOPED_TRACE(preGain);
        instrument->limiter->limiter->setPreGain(preGain);
        wave->scale = preGain == 0.0 ? 1.0f : 10.0f;
        if (preGain == 0.0) startRendering();
        renderCycles(80); // settled
        const float peak = renderCycles(400);
        EXPECT_LE(peak, 1.0f + 1e-4f);
        EXPECT_GT(peak, 0.5f) << "the pulse is heard";
    }
}

// One click at the start of the cycle after it is armed, silence otherwise.
class Click : public AVAudioNode {
public:
    std::atomic<bool> armed{false};
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        const bool click = armed.exchange(false, std::memory_order_relaxed);
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            std::fill(output.channel(c), output.channel(c) + cycle.frameCount, 0.0f);
            if (click && cycle.frameCount > 0) output.channel(c)[0] = 0.5f;
        }
    }
};

TEST_F(InstrumentRender, TheLatencyItStatesIsTheDelayAClickShowsWhateverTheEndLimitersAttack) {
    // The click enters at the dry sum ahead of the DC block and the end limiter; it leaves the
    // instrument as many frames after its cycle starts as the instrument says, for the attack
    // it has and for others (the look-ahead follows the attack).
    auto click = std::make_shared<Click>();
    auto source = std::make_shared<VLNode>(click, true);
    source >> instrument->reverbMixer;
    startRendering();
    const double rate = format().sampleRate();
    for (const double attack : {0.0, 0.002, 0.005}) {
        if (attack > 0) instrument->limiter->limiter->setAttackDuration(attack);
        SCOPED_TRACE(instrument->limiter->limiter->attackDuration());
        renderCycles(60); // the last click's tail gone
        click->armed = true;
        std::vector<float> left;
        for (int c = 0; c < 4; ++c) {
            const auto buffer = render(256);
            left.insert(left.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + buffer->frameLength());
        }
        const auto heard = std::find_if(left.begin(), left.end(), [](float s) { return std::fabs(s) > 0.01f; });
        ASSERT_NE(heard, left.end()) << "the click is heard";
        EXPECT_EQ(static_cast<std::uint32_t>(heard - left.begin()), instrument->latencyFrames(rate));
    }
}

} // namespace
