// The one place where a parameter value becomes engine state: the dispatch by case and the
// rows that are plain node-value assignments (master, mix, filter and effects).

#include "app/Audio/Conductor.hpp"

#include <cmath>

namespace {

using P = BaseParameter;

// lin(a, b) of u: a + (b - a) * u.
double lin(float u, double a, double b) { return a + (b - a) * static_cast<double>(u); }

// The rounding entries the crusher's bit-depth selector picks from; the last stands for every
// selector outside 0...5.
constexpr std::array<double, 7> kCrusherRounding{0, 0.7, 0.8, 0.9, 0.95, 1, 0};

} // namespace

// A host parameter that caseOf cannot match is dropped without effect.
void Conductor::applyParameterValue(const AUParameter& parameter, float value) {
    if (const auto found = caseOf(parameter)) applyParameterValue(*found, value);
}

// Refuses a value that is not finite, clamps the rest, then hands it to exactly one group: layer,
// envelope, sequencer, LFO or effect. Values from observeParameterValue arrive clamped already,
// and clamping them again changes nothing.
void Conductor::applyParameterValue(BaseParameter parameter, float value) {
    const auto clamped = clampedParameterValue(parameter, value);
    if (!clamped) return;
    const float u = *clamped;
    switch (parameter) {
    case P::layer1Volume:
    case P::layer2Volume:
    case P::layer1OscMode:
    case P::layer2OscMode:
    case P::layer1Sound:
    case P::layer2Sound:
    case P::layer1Waveform:
    case P::layer2Waveform:
    case P::layer1PWM:
    case P::layer2PWM:
    case P::glideTime:
    case P::monoEnable:
    case P::legatoEnable:
    case P::layer1Detune:
    case P::layer2Detune:
    case P::layer1Semi:
    case P::layer2Semi:
    case P::layer1Pan:
    case P::layer2Pan:
    case P::globalBend: applyLayerValue(parameter, u); return;
    case P::attack:
    case P::decay:
    case P::sustain:
    case P::release:
    case P::attack2:
    case P::decay2:
    case P::sustain2:
    case P::release2:
    case P::adsrLinkEnable: applyEnvelopeValue(parameter, u); return;
    case P::seqEnable:
    case P::seqGate:
    case P::seqDivision:
    case P::seqTotalSteps:
    case P::seqDestination: applySequencerValue(parameter, u); return;
    case P::lfoSnapbackEnable:
    case P::lfo1Enable:
    case P::lfo1Rate:
    case P::lfo1Amount:
    case P::lfo1Waveform:
    case P::lfo2Enable:
    case P::lfo2Rate:
    case P::lfo2Amount:
    case P::lfo2Waveform:
    case P::lfo1Dest1BaseValue:
    case P::lfo1Dest1Param:
    case P::lfo2Dest1BaseValue:
    case P::lfo2Dest1Param:
    case P::lfo2Dest2BaseValue:
    case P::lfo2Dest2Param:
    case P::lfo2Mode: applyLFOValue(parameter, u); return;
    case P::empty: return;
    default: break;
    }
    // The step rows are recognised by their place in the enum, not by name. The offsets and
    // toggles must stay together between these two ends, since any case inserted there would go to
    // the sequencer.
    if (parameter >= P::seqStep1Offset && parameter <= P::seqStep16Toggle) {
        applySequencerValue(parameter, u);
        return;
    }
    // Whatever no group above claimed ends here, so a new parameter missing from the switch
    // reaches applyEffectValue and is ignored there unless it has a row.
    applyEffectValue(parameter, u);
}

// Sets the graph's nodes directly from u in 0 to 1. A row whose result cannot simply be turned
// back into u also keeps the knob position, which readParameterValue returns. The other ranges and
// exponents are repeated there and must be changed in both places.
void Conductor::applyEffectValue(BaseParameter parameter, float u) {
    DvxInstrument& graph = *instrument;
    switch (parameter) {
    // Full travel goes above unity: u = 0.5 gives 0.6 and u = 1 gives 1.2.
    case P::mainVolume: graph.masterAttenuator->setVolume(lin(u, 0, 1.2)); break;
    case P::layerMix: graph.core->oscBalancer->setBalance(lin(u, 0, 1)); break;
    case P::limiterAmount: graph.limiter->limiter->setPreGain(lin(u, -20, 0)); break;
    // Runs from 110 to 20000 with an exponent of 3.3, which spends most of the travel on low
    // cutoffs: u = 0.5 gives about 2129, not the linear middle near 10055.
    case P::cutoff: graph.filter->setCutoffFrequency(110.0 + 19890.0 * std::pow(static_cast<double>(u), 3.3)); break;
    case P::resonance:
        graph.filter->setResonance(lin(u, 0, 0.99));
        // The gain after the filter rises along with the resonance, from 2 to 4.5; u = 0.4 gives
        // 3.
        graph.filterBooster->setGain(static_cast<double>(2.5f * u + 2.0f));
        break;
    case P::highPass: break; // no stage of the graph takes it
    case P::layer2HighPass:
        // The exponent 1.5 gives the low end more travel: u = 0.25 sets 100 of the 800.
        graph.core->layer2HighPass->setCutoffFrequency(800.0 * std::pow(static_cast<double>(u), 1.5));
        break;
    case P::modwheelDestination:
        // Truncation leaves the last destination to u = 1 alone: 0.5 maps to 1.5 and picks raw
        // value 1. A raw value without a case becomes layerMix.
        modwheelDest = modwheelDestinationFromRawValue(static_cast<std::int64_t>(std::trunc(lin(u, 0, 3))))
                           .value_or(ModwheelDestination::layerMix);
        break;
    case P::tremoloDepth: graph.tremolo->effect()->setDepth(lin(u, 0, 1)); break;
    case P::tremoloRate:
        // The knob is stored because the frequency comes out of tempoSyncedRate; the read-back
        // returns the knob instead of undoing that step. The phaser speed and autopan rate rows do
        // the same.
        graph.tremolo->knobPosition = u;
        graph.tremolo->effect()->setFrequency(tempoSyncedRate(u, true));
        break;
    case P::crushEnable:
        graph.crusher->effect()->setMix(std::round(lin(u, 0, 1)));
        graph.crusherBooster->setGain(u > 0 ? 2.0 : 1.0);
        break;
    case P::crushAmount: graph.crusher->effect()->setDecimation(lin(u, 0, 0.02)); break;
    case P::crushBitRate: {
        graph.crusher->knobPosition = u;
        // Picks a table entry by truncation: u = 0.5 gives 2.5, index 2 and rounding 0.8, while u
        // = 1 gives index 5 and rounding 1. The range check keeps the index inside the table; a
        // clamped u does not reach entry 6.
        const auto d = static_cast<std::int64_t>(std::trunc(lin(u, 0, 5)));
        graph.crusher->effect()->setRounding(kCrusherRounding[d >= 0 && d <= 5 ? static_cast<std::size_t>(d) : 6]);
        break;
    }
    case P::distortionEnable: graph.distortionMixer->setBalance(lin(u, 0, 1)); break;
    case P::distortionAmount:
        graph.distortion->knobPosition = u;
        // One knob drives three settings: pregain from 1 to 2.99 on a slight curve, postgain from
        // 0.8 to 1.55 and the positive shape from 0 to 0.125. That is why the read-back uses the
        // stored knob.
        graph.distortion->effect()->setPregain(1.0 + 1.99 * std::pow(static_cast<double>(u), 1.1));
        graph.distortion->effect()->setPostgain(static_cast<double>(0.75f * u) + 0.8);
        graph.distortion->effect()->setPositiveShapeParameter(0.125 * static_cast<double>(u));
        break;
    // Rounding makes this a switch that flips at 0.5, as for delay and reverb. The distortion
    // balance above is not rounded, so 0.3 stays 0.3 there.
    case P::phaserEnable: graph.phaserMixer->setBalance(std::round(lin(u, 0, 1))); break;
    case P::phaserSpeed:
        graph.phaser->knobPosition = u;
        // Divides the synced rate by eight and turns cycles per second into cycles per minute: a
        // rate of 2 gives 15.
        graph.phaser->effect()->setLfoBPM(tempoSyncedRate(u, true) * 0.125 * 60.0);
        break;
    case P::phaserFeedback: graph.phaser->effect()->setFeedback(lin(u, 0, 0.8)); break;
    // Runs backwards: u = 0 gives the widest notch, 1500, and u = 1 the narrowest, 100.
    case P::phaserNotch: graph.phaser->effect()->setNotchWidth(100.0 + 1400.0 * (1.0 - static_cast<double>(u))); break;
    case P::autopanRate:
        graph.autopan->knobPosition = u;
        graph.autopan->effect()->setFrequency(tempoSyncedRate(u, true));
        break;
    case P::autopanDepth: graph.autopan->effect()->setDepth(lin(u, 0, 1)); break;
    case P::delayEnable: graph.delayMixer->setBalance(std::round(lin(u, 0, 1))); break;
    case P::delayTime: setDelayTime(u); break;
    case P::delayFeedback: graph.delay->effect()->setFeedback(lin(u, 0, 1)); break;
    // Inverted, so u = 0.25 passes 0.75; the read-back subtracts from 1 again.
    case P::delayMix: graph.delay->effect()->setDryWetMix(1.0 - static_cast<double>(u)); break;
    case P::verbEnable: graph.reverbInputBypass->setVolume(std::round(lin(u, 0, 1))); break;
    // The feedback starts at 0.4 even with the knob at 0 and ends at 0.99, so it stays below 1.
    case P::verbSize: graph.reverb->setFeedback(lin(u, 0.4, 0.99)); break;
    case P::verbLoCut: graph.reverbHiPass->setCutoffFrequency(lin(u, 10, 1000)); break;
    case P::verbMix: graph.reverbOutputAmplifier->setVolume(lin(u, 0, 1)); break;
    default: break;
    }
}
