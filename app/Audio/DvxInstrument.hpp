#pragma once

#include "app/Audio/AudioRecorder.hpp"
#include "app/Audio/BalanceMixer.hpp"
#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/CoreGeneratorBank.hpp"
#include "app/Audio/LFOData.hpp"
#include "app/Audio/LFOMode.hpp"
#include "app/Audio/OrbelSequencer.hpp"
#include "app/Audio/RelaxedAtomic.hpp"
#include "app/Audio/SmashLimiterNoParameter.hpp"
#include "app/Audio/TempoEffects.hpp"

#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTracker.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlock.hpp"
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The instrument's sound graph: the two-layer sound source, then tremolo, bit crusher, the
// distortion stage, the Moog-ladder filter with a 2x booster, the phaser stage, the auto-panner,
// the delay stage, the reverb section summed with the dry signal, the DC block, the end limiter,
// the master attenuator, the amplitude tracker and the master gain. Built, wired and given its
// starting values once, on the control thread; `lastNode()` (the master gain) is its output.
class DvxInstrument {
public:
    DvxInstrument();
    ~DvxInstrument();
    DvxInstrument(const DvxInstrument&) = delete;
    DvxInstrument& operator=(const DvxInstrument&) = delete;

    // The graph's last node, which the shell routes to the engine's output.
    std::shared_ptr<VLNode> lastNode() const { return masterAmplifier; }
    // The frames every sound leaves the graph after it starts, at `sampleRate`: the end
    // limiter's look-ahead, the only delay on the dry path. Control thread.
    std::uint32_t latencyFrames(double sampleRate) const { return limiter->limiter->lookAheadFrames(sampleRate); }

    const std::string uid;
    std::shared_ptr<CoreGeneratorBank> core;
    std::shared_ptr<TempoTremolo> tremolo;
    std::shared_ptr<BitCrusher> crusher;
    std::shared_ptr<TempoAutoPanner> autopan;
    std::shared_ptr<TempoPhaser> phaser;
    std::shared_ptr<BalanceMixer> phaserMixer;
    std::shared_ptr<VLBooster> crusherBooster;
    std::shared_ptr<DistortionAmp> distortion;
    std::shared_ptr<BalanceMixer> distortionMixer;
    std::shared_ptr<VLMoogLadder> filter;
    std::shared_ptr<VLBooster> filterBooster;
    std::shared_ptr<TempoDelay> delay;
    std::shared_ptr<VLMixer> reverbInputBypass;
    std::shared_ptr<VLMixer> reverbOutputAmplifier;
    std::shared_ptr<VLCostelloReverb> reverb;
    std::shared_ptr<VLHighPassFilter> reverbHiPass;
    std::shared_ptr<VLMixer> reverbMixer;
    std::shared_ptr<VLPeakLimiter> verbLimiter;
    std::shared_ptr<BalanceMixer> delayMixer;
    OrbelSequencer seq;
    std::shared_ptr<VLAmplitudeTracker> ampTracker;
    std::shared_ptr<SmashLimiterNoParameter> limiter;
    std::shared_ptr<VLMixer> masterAttenuator;
    std::shared_ptr<VLBooster> masterAmplifier;
    std::shared_ptr<VLDCBlock> finalDCBlock;
    double vibratoSemitones = 0.25;
    // Settings the parameter application writes and the panels and the render thread read.
    RelaxedAtomic<double> isADSRLinkEnabled = 0;
    LFOData lfoData;
    bool isLFOSnapbackEnabled = false;
    float lfo1Dest1BaseValue = 0.5f, lfo1Dest2BaseValue = 0.5f;
    float lfo2Dest1BaseValue = 0.5f, lfo2Dest2BaseValue = 0.0f;
    RelaxedAtomic<float> lfo1Dest1Index = 0.0f, lfo1Dest2Index = 0.0f, lfo2Dest1Index = 0.0f, lfo2Dest2Index = 0.0f;
    RelaxedAtomic<LFOMode> lfo1Mode = LFOMode::Loop, lfo2Mode = LFOMode::Loop;
    // The output recorder; the standalone program's engine owner makes it, the plug-in has none.
    std::shared_ptr<AudioRecorder> audioRecorder;
    // What each LFO drives; `empty` drives nothing.
    RelaxedAtomic<BaseParameter> lfo1Dest1Param = BaseParameter::cutoff, lfo1Dest2Param = BaseParameter::empty;
    RelaxedAtomic<BaseParameter> lfo2Dest1Param = BaseParameter::resonance, lfo2Dest2Param = BaseParameter::empty;

    // The parameters an LFO may drive; a destination index selects one (0 is `empty`).
    static constexpr std::array<BaseParameter, 45> lfoDestinations{
        BaseParameter::empty,          BaseParameter::cutoff,          BaseParameter::globalBend,
        BaseParameter::layerMix,       BaseParameter::attack,          BaseParameter::attack2,
        BaseParameter::decay,          BaseParameter::decay2,          BaseParameter::delayFeedback,
        BaseParameter::delayMix,       BaseParameter::delayTime,       BaseParameter::distortionAmount,
        BaseParameter::glideTime,      BaseParameter::layer1Detune,    BaseParameter::layer1Pan,
        BaseParameter::layer1PWM,      BaseParameter::layer1Semi,      BaseParameter::layer1Volume,
        BaseParameter::layer2Detune,   BaseParameter::layer2Pan,       BaseParameter::layer2PWM,
        BaseParameter::layer2Semi,     BaseParameter::layer2Volume,    BaseParameter::limiterAmount,
        BaseParameter::mainVolume,     BaseParameter::release,         BaseParameter::release2,
        BaseParameter::resonance,      BaseParameter::seqDestination,  BaseParameter::seqDivision,
        BaseParameter::seqGate,        BaseParameter::seqTotalSteps,   BaseParameter::sustain,
        BaseParameter::sustain2,       BaseParameter::tremoloDepth,    BaseParameter::tremoloRate,
        BaseParameter::verbMix,        BaseParameter::verbSize,        BaseParameter::verbLoCut,
        BaseParameter::autopanRate,    BaseParameter::autopanDepth,    BaseParameter::phaserNotch,
        BaseParameter::phaserSpeed,    BaseParameter::phaserFeedback,  BaseParameter::crushAmount,
    };

    // Wires the signal path, connection by connection. Control thread (construction).
    void connectNodes();
    // The nodes' starting values. Control thread (construction).
    void setInitialValues();
    // Hands each dry/wet stage the effect on its wet side, which it bypasses while all dry.
    void bindWetEffects();

    // Plays the note on both layers (each checks its own key range and mode) and holds it,
    // replacing an earlier entry of the same note. Any thread.
    void playNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset);
};
