/*
 * Builds the instrument's signal graph and sets it to its starting sound. The constructor first
 * makes the nodes unconnected, then wires them, gives them their values, hands the dry/wet mixers
 * their effects and starts the level tracker last; the later steps dereference what the first one
 * made, so they cannot move ahead of it. Distortion, phaser and delay share one shape: the signal
 * goes straight to a mixer's first input and through the effect to its second. Notes enter at the
 * core.
 */
#include "app/Audio/DvxInstrument.hpp"

#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Nodes/VLConnectionOperators.hpp"

#include <cmath>

namespace {

// A normalized value onto a range with a taper above 0.
double denormalized(double u, double lower, double upper, double taper) {
    // Taper 1 is linear: 0.6 on the range 0 to 8 gives 4.8. A taper above 1 gives the low end more
    // travel: 0.5 with taper 2 reaches a quarter of the range. Nothing clamps u, so callers keep
    // it within 0 to 1.
    return lower + (upper - lower) * std::pow(u, taper);
}

} // namespace

DvxInstrument::DvxInstrument() : uid(VLNewUUIDString()) {
    core = CoreGeneratorBank::create();
    tremolo = std::make_shared<TempoTremolo>(nullptr, 10, 1, std::make_shared<VLTable>(VLTableType::positiveSine, 0.0f, 4096));
    crusher = std::make_shared<BitCrusher>(nullptr, 0.5, 0, 1);
    autopan = std::make_shared<TempoAutoPanner>(nullptr, 10, 1,
                                                std::make_shared<VLTable>(VLTableType::positiveSine, 0.0f, 4096));
    phaser = std::make_shared<TempoPhaser>(nullptr, 100, 800, 1000, 1.5, 1, 1, 0, 0, 30);
    phaserMixer = std::make_shared<BalanceMixer>();
    crusherBooster = VLBooster::create(nullptr, 1);
    distortion = std::make_shared<DistortionAmp>(nullptr, 2, 0.5, 0, 0);
    distortionMixer = std::make_shared<BalanceMixer>();
    filter = VLMoogLadder::create(nullptr, 1000, 0.5);
    filterBooster = VLBooster::create(nullptr, 1);
    delay = std::make_shared<TempoDelay>(nullptr, 2, 0, 0, 0.5, false);
    reverbInputBypass = std::make_shared<VLMixer>();
    reverbOutputAmplifier = std::make_shared<VLMixer>();
    reverb = VLCostelloReverb::create(nullptr, 0.6, 4000);
    reverbHiPass = std::make_shared<VLHighPassFilter>(nullptr, 6900, 0);
    reverbMixer = std::make_shared<VLMixer>();
    verbLimiter = std::make_shared<VLPeakLimiter>(nullptr, 0.012, 0.024, 0);
    delayMixer = std::make_shared<BalanceMixer>();
    ampTracker = VLAmplitudeTracker::create(nullptr, 10, 1, [](bool) {});
    auto endLimiter = std::make_shared<VLPeakLimiter>(nullptr, 0.012, 0.024, 0);
    endLimiter->setAttackDuration(0.001);
    endLimiter->setPreGain(-20);
    limiter = std::make_shared<SmashLimiterNoParameter>(endLimiter);
    masterAttenuator = std::make_shared<VLMixer>();
    masterAmplifier = VLBooster::create(nullptr, 1);
    finalDCBlock = VLDCBlock::create();
    connectNodes();
    setInitialValues();
    bindWetEffects();
    ampTracker->start();
}

DvxInstrument::~DvxInstrument() = default;

void DvxInstrument::connectNodes() {
    core >> tremolo >> crusher >> crusherBooster;

    crusherBooster >> distortion;
    // Input 1 carries the dry signal and input 2 the distorted one. The phaser and delay stages
    // below keep this order, so the balance runs the same way in all three.
    crusherBooster->connect(distortionMixer->input1Attenuator());
    distortion->connect(distortionMixer->input2Attentuator());

    distortionMixer >> filter >> filterBooster;

    filterBooster >> phaser;
    filterBooster->connect(phaserMixer->input1Attenuator());
    phaser->connect(phaserMixer->input2Attentuator());

    phaserMixer >> autopan >> delay;
    autopan->connect(delayMixer->input1Attenuator());
    delay->connect(delayMixer->input2Attentuator());

    delayMixer >> reverbInputBypass >> reverbHiPass >> reverb >> verbLimiter >> reverbOutputAmplifier;

    // The dry signal joins here directly, beside the reverb's return, so the look-ahead of
    // verbLimiter holds back only the reverberated part.
    delayMixer >> reverbMixer;
    reverbOutputAmplifier >> reverbMixer;

    // The DC block comes before the end limiter: after it, re-centring a limited wave that is
    // not symmetric would lift its peaks past the limiter's ceiling.
    reverbMixer >> finalDCBlock >> limiter->limiter >> masterAttenuator;
    // The tracker sits between the two master stages: its reading follows masterAttenuator but not
    // the gain of masterAmplifier.
    masterAttenuator >> ampTracker >> masterAmplifier;
}

void DvxInstrument::setInitialValues() {
    for (const auto& sampler : core->samplers) sampler->setPitchADSRSemitones(0);
    for (const auto& sampler : core->samplers) sampler->setPitchAttackDuration(0);
    core->setPitchDecayDuration(0.2);
    for (const auto& sampler : core->samplers) sampler->setPitchSustainLevel(0);
    for (const auto& sampler : core->samplers) sampler->setPitchReleaseDuration(0.2);
    core->sampler1->setMasterVolume(denormalized(0.6, 0, 8, 1));
    core->sampler2->setMasterVolume(denormalized(0.6, 0, 8, 1));
    for (const auto& sampler : core->samplers) {
        sampler->setFilterEnable(false);
        sampler->setIsLegato(true);
        sampler->setIsMonophonic(false);
    }
    tremolo->effect()->setFrequency(3);
    tremolo->effect()->setDepth(denormalized(0, 0, 1, 1));
    crusher->effect()->setRounding(0.8);
    crusher->effect()->setDecimation(0);
    crusher->effect()->setMix(0);
    crusherBooster->setGain(1);
    distortionMixer->setBalance(0);
    filter->setCutoffFrequency(22050);
    filter->setResonance(0);
    delayMixer->setBalance(0);
    // This is the mix inside the effect, separate from the balance of delayMixer, which starts at
    // 0 and so leaves the stage dry.
    delay->effect()->setDryWetMix(0.5);
    delay->effect()->setFeedback(0.5);
    delay->effect()->setTime(0.3);
    delay->effect()->setPingPong(true);
    filterBooster->setGain(2);
    masterAmplifier->setGain(1);
    filter->setRampDuration(0.01);
}

void DvxInstrument::bindWetEffects() {
    distortionMixer->setWetEffect(distortion->effect());
    phaserMixer->setWetEffect(phaser->effect());
    // A delay switched on again starts with empty lines, as its switch cut its echoes.
    std::weak_ptr<VLStereoDelay> echoes = delay->effect();
    // The callback holds the delay weakly, so it does not itself keep the effect alive; once the
    // effect is gone, lock() gives null and the call does nothing.
    delayMixer->setWetEffect(delay->effect(), [echoes] {
        if (const auto lines = echoes.lock()) lines->clear();
    });
}

// The core queues the note and applies it in arrival order, so the held notes may not show it yet
// when this returns.
void DvxInstrument::playNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset) {
    core->playNoteOnBothLayers(note, velocity, channel, offset);
}
