#include "GeneratedAssets.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/presets/BankFiles.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLNodeFullRendering.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "support/AllocationCounter.hpp"
#include "support/RenderCallCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr AVAudioFrameCount kCycle = 256;

// The largest magnitude of frames [from, to) of a stereo take.
float peakOf(const std::vector<float>& left, const std::vector<float>& right, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < to && i < left.size(); ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    return p;
}

// The whole instrument of the standalone program on an offline engine at 48 kHz, built with
// the nodes' shortcuts and the engine leaving out what cannot be heard, or under full node
// rendering; the main queue runs on a virtual clock, so the default sounds and a preset
// arrive at the same point of every take.
class InstrumentTake {
public:
    explicit InstrumentTake(bool fullRendering) {
        VLNodeFullRendering::setOn(fullRendering);
        const auto format = *AVAudioFormat::standardFormat(kRate, 2);
        VLSettings::setAudioFormat(format);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        engine = VLManager::engine();
        (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kCycle);
        conductor = Conductor::create(Deliverable::standalone);
        instrument = conductor->instrument;
        clock.advance(1.0); // the default sounds
        engine->connect(instrument->lastNode()->avAudioUnitOrNode(), engine->outputNode(), format);
        (void)engine->start();
        buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), kCycle);
    }
    ~InstrumentTake() {
        instrument.reset();
        conductor.reset();
        engine->stop();
        engine->disableManualRenderingMode();
        VLNodeFullRendering::setOn(false);
    }
    InstrumentTake(const InstrumentTake&) = delete;
    InstrumentTake& operator=(const InstrumentTake&) = delete;

    void load(const InstrumentPreset& preset) {
        conductor->loadPreset(preset);
        clock.advance(1.0); // silenced, applied, its sounds loaded, the volume back
        // A preset's step sequencer would wait for a tempo engine; the notes play directly.
        conductor->parameter(BaseParameter::seqEnable)->param->setValue(0);
        clock.advance(0.1);
    }
    // Renders `cycles` cycles onto the take's samples.
    void render(int cycles) {
        for (int c = 0; c < cycles; ++c) {
            ASSERT_TRUE(engine->renderOffline(kCycle, *buffer).has_value());
            for (std::uint32_t f = 0; f < kCycle; ++f) {
                left.push_back(buffer->floatChannelData()[0][f]);
                right.push_back(buffer->floatChannelData()[1][f]);
            }
        }
    }
    void play(std::initializer_list<std::uint8_t> notes) {
        for (const std::uint8_t note : notes) conductor->playKeyboardNote(note, 100, 0, 0);
    }
    void release(std::initializer_list<std::uint8_t> notes) {
        for (const std::uint8_t note : notes) conductor->receivedMIDINoteOff(note, 0, 0, std::nullopt, 0);
    }
    // The stages whose wet effect stands bypassed now.
    int bypassedStages() const {
        return instrument->distortionMixer->bypassesWetEffect() + instrument->phaserMixer->bypassesWetEffect() +
               instrument->delayMixer->bypassesWetEffect();
    }
    float peak(std::size_t from, std::size_t to) const { return peakOf(left, right, from, to); }

    VirtualClock clock;
    std::shared_ptr<AVAudioEngine> engine;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<DvxInstrument> instrument;
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    std::vector<float> left, right;
};

// One take of a preset: silence, one note held and released, a five-note chord held, the
// tremolo, auto-panner, bit crusher and distortion stage woken while it sounds, released into
// the tails until they have rung out, then two notes again on the nodes woken from silence;
// then, once the voice banks have rested again, the boosters after them changing their gain, a
// note struck and let go at once, envelope changes made while the banks rest, and a seven-note
// chord.
struct PresetRun {
    std::vector<float> left, right;
    int bypassedStages = 0;
    float heldPeak = 0;
    float peak(std::size_t from, std::size_t to) const { return peakOf(left, right, from, to); }
    std::size_t firstRelease = 0;    // the frame of the first note-off
    std::uint64_t leftOutSteps = 0;  // node cycles the engine left out as silent
    std::uint64_t restingGroupCycles = 0; // cycles a resting voice bank was left out as one
    std::uint64_t renderAllocations = 0, renderLocks = 0, renderSystemCalls = 0;
};

PresetRun runPreset(const InstrumentPreset& preset, bool fullRendering) {
    InstrumentTake take(fullRendering);
    take.load(preset);
    const std::uint64_t leftOutBefore = platform::RenderPlan::leftOutSteps();
    const std::uint64_t groupCyclesBefore = platform::RenderPlan::restingGroupCycles();
    const testkit::RenderAllocationWatch allocations;
    const testkit::RenderCallWatch calls;
    take.render(10);
    take.play({60});
    take.render(60);
    const std::size_t firstRelease = take.left.size();
    take.release({60});
    take.render(40);
    take.play({48, 55, 64, 67, 72});
    take.render(40);
    // The stages that keep only clocks or no state at all wake as if they had run all along.
    auto& i = *take.instrument;
    i.tremolo->effect()->setDepth(0.5);
    i.autopan->effect()->setDepth(0.5);
    i.crusher->effect()->setMix(0.5);
    i.crusher->effect()->setDecimation(0.3);
    if (i.distortionMixer->balance() == 0) i.distortionMixer->setBalance(0.5);
    take.render(40);
    const std::size_t held = take.left.size();
    take.release({48, 55, 64, 67, 72});
    take.render(1500); // 8 s of tails
    take.play({43, 67});
    take.render(60);
    take.release({43, 67});
    take.render(100);
    // The voice banks rest again, then wake: a note struck and let go before the next cycle,
    // an envelope change made while they rest, and a chord reaching voices that never played.
    take.render(1500);
    // A booster after a resting bank changes its gain: the glide runs while the bank rests.
    auto& core = *take.instrument->core;
    for (const auto& booster : {core.osc1Booster, core.osc2Booster, core.pwmOsc1Booster, core.pwmOsc2Booster}) {
        booster->setRampDuration(0.05);
        take.render(1);
        booster->setGain(booster->gain() * 1.5);
    }
    take.render(2);
    take.play({50});
    take.release({50});
    take.render(200);
    take.conductor->parameter(BaseParameter::attack)->param->setValue(0.05f);
    take.conductor->parameter(BaseParameter::release2)->param->setValue(0.3f);
    take.clock.advance(0.1);
    take.render(20);
    take.play({36, 40, 43, 47, 50, 53, 57});
    take.render(30);
    take.release({36, 40, 43, 47, 50, 53, 57});
    take.render(300);
    PresetRun run;
    run.bypassedStages = take.bypassedStages();
    run.heldPeak = take.peak(10 * kCycle, held);
    run.firstRelease = firstRelease;
    run.leftOutSteps = platform::RenderPlan::leftOutSteps() - leftOutBefore;
    run.restingGroupCycles = platform::RenderPlan::restingGroupCycles() - groupCyclesBefore;
    run.renderAllocations = allocations.allocations() + allocations.releases();
    run.renderLocks = calls.locks();
    run.renderSystemCalls = calls.systemCalls();
    run.left = std::move(take.left);
    run.right = std::move(take.right);
    return run;
}

class NodeShortcuts : public ::testing::Test {
protected:
    GeneratedAssets assets;
};

// Until the first note-off nothing has rung out, and every shortcut of a stage that is off,
// bypassed or at zero mix is exact: the takes agree sample for sample. Afterwards a node left
// out once its tail was heard below -140 dBFS keeps a state of that size, so the takes agree
// within 1e-6 (-120 dBFS), through the tails and the notes played after them.
TEST_F(NodeShortcuts, EveryFactoryPresetSoundsSampleForSampleAsUnderFullNodeRendering) {
    const auto banks = loadFactoryBanks();
    ASSERT_TRUE(banks);
    int presets = 0;
    int bypassed = 0;
    for (const auto& bank : *banks)
        for (const auto& preset : bank.presets) {
            SCOPED_TRACE(bank.name + " / " + preset.name);
            ++presets;
            const PresetRun quick = runPreset(preset, false);
            const PresetRun full = runPreset(preset, true);
            ASSERT_EQ(quick.left.size(), full.left.size());
            EXPECT_EQ(full.bypassedStages, 0) << "full rendering bypasses nothing";
            EXPECT_EQ(full.leftOutSteps, 0u) << "full rendering leaves nothing out";
            EXPECT_GT(quick.leftOutSteps, 0u) << "the engine left out what could not be heard";
            EXPECT_EQ(full.restingGroupCycles, 0u);
            EXPECT_GT(quick.restingGroupCycles, 0u) << "resting voice banks were left out as one";
            EXPECT_EQ(quick.renderAllocations, 0u);
            if (testkit::renderCallsCounted()) {
                EXPECT_EQ(quick.renderLocks, 0u);
                EXPECT_EQ(quick.renderSystemCalls, 0u);
            }
            bypassed += quick.bypassedStages;
            EXPECT_GT(full.heldPeak, 1e-3f) << "the notes sound";
            EXPECT_GT(full.peak(full.left.size() - 330 * kCycle, full.left.size()), 1e-3f) << "the last notes sound";
            std::size_t differing = 0, far = 0;
            std::size_t first = quick.left.size(), firstFar = quick.left.size();
            for (std::size_t i = 0; i < quick.left.size(); ++i) {
                // Equal values: a shortcut may give +0 where the long way gives -0.
                const bool same = quick.left[i] == full.left[i] && quick.right[i] == full.right[i];
                if (!same && i < quick.firstRelease && differing++ == 0) first = i;
                const bool near = std::fabs(quick.left[i] - full.left[i]) <= 1e-6f &&
                                  std::fabs(quick.right[i] - full.right[i]) <= 1e-6f;
                if (!near && far++ == 0) firstFar = i;
                EXPECT_TRUE(std::isfinite(quick.left[i]) && std::isfinite(quick.right[i]));
                if (!std::isfinite(quick.left[i])) break;
            }
            EXPECT_EQ(differing, 0u) << "first at frame " << first << " (cycle " << first / kCycle << "): "
                                     << (first < quick.left.size() ? quick.left[first] : 0.0f) << " against "
                                     << (first < full.left.size() ? full.left[first] : 0.0f);
            EXPECT_EQ(far, 0u) << "first beyond 1e-6 at frame " << firstFar << " (cycle " << firstFar / kCycle
                               << "): " << (firstFar < quick.left.size() ? quick.left[firstFar] : 0.0f)
                               << " against " << (firstFar < full.left.size() ? full.left[firstFar] : 0.0f);
        }
    EXPECT_EQ(presets, 10);
    EXPECT_GT(bypassed, 0) << "some preset leaves a stage all dry, so the shortcuts were taken";
}

// A delay stage switched off in the middle of its echoes and on again, once the dry sound has
// gone: its lines start empty, so nothing of the earlier passage comes back.
TEST_F(NodeShortcuts, ADelayStageSwitchedOnAgainBringsBackNoEchoOfAnEarlierPassage) {
    InstrumentTake take(false);
    auto& i = *take.instrument;
    i.reverbInputBypass->setVolume(0); // the reverb's own tail kept out of the measurement
    i.reverbOutputAmplifier->setVolume(0);
    i.delayMixer->setBalance(1);
    take.render(10);
    take.play({60});
    take.render(20);
    take.release({60});
    take.render(10); // echoes on their way
    i.delayMixer->setBalance(0);
    EXPECT_TRUE(i.delayMixer->bypassesWetEffect());
    take.render(400); // the dry release over
    const std::size_t reopened = take.left.size();
    EXPECT_LT(take.peak(reopened - 20 * kCycle, reopened), 1e-6f) << "silent before the delay is back";
    i.delayMixer->setBalance(1);
    EXPECT_FALSE(i.delayMixer->bypassesWetEffect());
    take.render(200);
    EXPECT_GT(take.peak(10 * kCycle, 40 * kCycle), 1e-3f) << "the note sounded through the delay";
    EXPECT_LT(take.peak(reopened, take.left.size()), 1e-6f) << "no echo of the note returns";
}

} // namespace
