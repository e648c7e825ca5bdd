// The tree's value provider: every host-visible value read back from the engine state the
// application wrote, mapped back to the parameter's value.

#include "app/Audio/Conductor.hpp"

#include "framework/Common/Internals/Taper.hpp"

namespace {

using P = BaseParameter;

// norm(a, b, t) of x: ((x - a) / (b - a)) ^ (1 / t).
float norm(double x, double a, double b, double t = 1) { return static_cast<float>(normalized(x, a, b, t)); }

float flag(bool on) { return on ? 1.0f : 0.0f; }

} // namespace

// Answers from the engine, not from the value the parameter object holds. A parameter without a
// case reads as 0, which cannot be told from a real 0.
float Conductor::parameterValue(const AUParameter& parameter) const {
    const auto found = caseOf(parameter);
    return found ? readParameterValue(*found) : 0.0f;
}

// Each row undoes the matching row of the application, so both must use the same limits and
// exponent. Rows that round or truncate return the settled step rather than the value sent, and
// rows with a stored knob return the knob untouched.
float Conductor::readParameterValue(BaseParameter parameter) const {
    const DvxInstrument& graph = *instrument;
    const CoreGeneratorBank& core = *graph.core;
    const OrbelSequencer& seq = graph.seq;
    const LFOData& lfo = graph.lfoData;
    switch (parameter) {
    // Reads the attenuator itself, which loadPreset turns down to 0.01 while a preset is pending.
    // Until the volume is set again this returns about 0.008.
    case P::mainVolume: return norm(graph.masterAttenuator->volume(), 0, 1.2);
    case P::layerMix: return norm(core.oscBalancer->balance(), 0, 1);
    // The last argument undoes the exponent of the cutoff row: about 2129 comes back as 0.5.
    case P::cutoff: return norm(graph.filter->cutoffFrequency(), 110, 20000, 3.3);
    case P::resonance: return norm(graph.filter->resonance(), 0, 0.99);
    case P::autopanRate: return graph.autopan->knobPosition;
    case P::autopanDepth: return norm(graph.autopan->effect()->depth(), 0, 1);
    case P::crushEnable: return norm(graph.crusher->effect()->mix(), 0, 1);
    case P::crushAmount: return norm(graph.crusher->effect()->decimation(), 0, 0.02);
    // Truncation leaves just six roundings, too few to recover the knob from, so the stored
    // position is returned.
    case P::crushBitRate: return graph.crusher->knobPosition;
    case P::distortionEnable: return norm(graph.distortionMixer->balance(), 0, 1);
    case P::distortionAmount: return graph.distortion->knobPosition;
    // Gives thirds for raw values 0 to 3. Sent back in, they pick the same destination: the floats
    // nearest 1/3 and 2/3 lie slightly above them, so times 3 they truncate to 1 and 2.
    case P::modwheelDestination: return norm(static_cast<double>(modwheelDest.load()), 0, 3);
    case P::tremoloDepth: return norm(graph.tremolo->effect()->depth(), 0, 1);
    case P::tremoloRate: return graph.tremolo->knobPosition;
    case P::verbEnable: return norm(graph.reverbInputBypass->volume(), 0, 1);
    case P::verbSize: return norm(graph.reverb->feedback(), 0.4, 0.99);
    case P::verbLoCut: return norm(graph.reverbHiPass->cutoffFrequency(), 10, 1000);
    case P::verbMix: return norm(graph.reverbOutputAmplifier->volume(), 0, 1);
    // The inner call does the mapping, turning a pregain of -10 into 0.5. The outer one maps 0 to
    // 1 onto itself and changes nothing.
    case P::limiterAmount: return norm(norm(graph.limiter->limiter->preGain(), -20, 0), 0, 1);
    case P::delayEnable: return norm(graph.delayMixer->balance(), 0, 1);
    case P::delayTime: return graph.delay->knobPosition;
    // Applying this parameter writes no engine state, so there is nothing to read and the answer
    // is 0 whatever was set.
    case P::highPass: return 0;
    case P::layer2HighPass: return norm(core.layer2HighPass->cutoffFrequency(), 0, 800, 1.5);
    case P::delayFeedback: return norm(graph.delay->effect()->feedback(), 0, 1);
    case P::delayMix: return norm(1.0 - graph.delay->effect()->dryWetMix(), 0, 1);
    case P::phaserEnable: return norm(graph.phaserMixer->balance(), 0, 1);
    case P::phaserSpeed: return graph.phaser->knobPosition;
    case P::phaserFeedback: return norm(graph.phaser->effect()->feedback(), 0, 0.8);
    // Mirrors the reversed notch row: a width of 1500 reads as 0 and 100 reads as 1.
    case P::phaserNotch: return 1.0f - norm(graph.phaser->effect()->notchWidth(), 100, 1500);
    // The sampler's volume stands for the layer even in oscillator mode. This holds because
    // setLayerVolume writes the sampler and the mixers together; 4 reads as 0.5.
    case P::layer1Volume: return norm(core.sampler1->masterVolume(), 0, 8);
    case P::layer2Volume: return norm(core.sampler2->masterVolume(), 0, 8);
    // Inverted like setLayerOscMode: oscillator mode on reads as 0. A value such as 0.4 therefore
    // comes back as 0.
    case P::layer1OscMode: return core.layer1OscMode ? 0.0f : 1.0f;
    case P::layer2OscMode: return core.layer2OscMode ? 0.0f : 1.0f;
    // Returns the id of the sound the core holds, unscaled, rather than the number last requested.
    // A layer without a sound reads as 0.
    case P::layer1Sound: return core.layer1SFZ ? static_cast<float>(core.layer1SFZ->id) : 0.0f;
    case P::layer2Sound: return core.layer2SFZ ? static_cast<float>(core.layer2SFZ->id) : 0.0f;
    // sampler1 answers for both samplers and the oscillator banks, which setLegato, setMono and
    // the glide row keep equal.
    case P::legatoEnable: return flag(core.sampler1->isLegato());
    case P::monoEnable: return flag(core.sampler1->isMonophonic());
    case P::glideTime: return norm(core.sampler1->glideRate(), 0, 0.5);
    case P::layer1Detune: return norm(core.sampler1Detune, -1, 1);
    case P::layer2Detune: return norm(core.sampler2Detune, -1, 1);
    case P::layer1Semi: return norm(core.sampler1SemitoneOffset, -12, 12);
    case P::layer2Semi: return norm(core.sampler2SemitoneOffset, -12, 12);
    case P::layer1Pan: return norm(core.sampler1Panner->pan(), -1, 1);
    case P::layer2Pan: return norm(core.sampler2Panner->pan(), -1, 1);
    // Uses the limits of setLayerPulseWidth, so 0.255 reads as 0.5.
    case P::layer1PWM: return norm(core.pwmOsc1->pwm, 0.01, 0.5);
    case P::layer2PWM: return norm(core.pwmOsc2->pwm, 0.01, 0.5);
    // Raw values 0 to 4 come back as quarters, which a float holds exactly, so sending one back
    // selects the same waveform.
    case P::layer1Waveform: return norm(static_cast<double>(core.osc1Wave.load()), 0, 4);
    case P::layer2Waveform: return norm(static_cast<double>(core.osc2Wave.load()), 0, 4);
    case P::globalBend: return norm(core.globalBendTuning, -12, 12);
    case P::adsrLinkEnable: return norm(graph.isADSRLinkEnabled, 0, 1);
    // Attack and release are tapered by 1.505, while decay and sustain are linear. An attack of
    // 1.25 reads as about 0.40, where a linear scale would give about 0.25.
    case P::attack: return norm(core.sampler1->attackDuration(), 0.01, 5, 1.505);
    case P::attack2: return norm(core.sampler2->attackDuration(), 0.01, 5, 1.505);
    case P::decay: return norm(core.sampler1->decayDuration(), 0, 3);
    case P::decay2: return norm(core.sampler2->decayDuration(), 0, 3);
    case P::sustain: return norm(core.sampler1->sustainLevel(), 0, 1);
    case P::sustain2: return norm(core.sampler2->sustainLevel(), 0, 1);
    // The kept releases: a release the sequencer shortened does not show.
    case P::release: return norm(core.layer1TempRelease, 0.01, 8, 1.505);
    case P::release2: return norm(core.layer2TempRelease, 0.01, 8, 1.505);
    case P::seqEnable: return norm(seq.isRunning, 0, 1);
    case P::seqGate: return norm(seq.gate, 0, 1);
    case P::seqDivision: return norm(seq.division, 0, 1);
    // Counts from 1, not 0, so there are 15 intervals: 1 step reads as 0, 8 steps as 7/15 and 16
    // steps as 1.
    case P::seqTotalSteps: return norm(seq.steps, 1, 16);
    case P::seqDestination: return norm(seq.destination, 0, 2);
    case P::lfo1Enable: return flag(lfo.isLFO1Enabled);
    case P::lfo2Enable: return flag(lfo.isLFO2Enabled);
    case P::lfoSnapbackEnable: return flag(graph.isLFOSnapbackEnabled);
    // The LFO rates come from their stored knob positions, like the other rate rows, and the
    // amounts below are returned without scaling.
    case P::lfo1Rate: return lfo.lfo1RateKnobPosition;
    case P::lfo2Rate: return lfo.lfo2RateKnobPosition;
    case P::lfo1Amount: return static_cast<float>(lfo.lfo1Amount);
    case P::lfo2Amount: return static_cast<float>(lfo.lfo2Amount);
    case P::lfo1Waveform: return norm(static_cast<double>(lfo.lfo1Waveform), 0, 3);
    case P::lfo2Waveform: return norm(static_cast<double>(lfo.lfo2Waveform), 0, 3);
    case P::lfo1Dest1BaseValue: return norm(graph.lfo1Dest1BaseValue, 0, 1);
    case P::lfo2Dest1BaseValue: return norm(graph.lfo2Dest1BaseValue, 0, 1);
    case P::lfo2Dest2BaseValue: return norm(graph.lfo2Dest2BaseValue, 0, 1);
    // The three destination parameters carry a plain index rather than a 0 to 1 value, matching
    // the range that clampedParameterValue allows them.
    case P::lfo1Dest1Param: return graph.lfo1Dest1Index;
    case P::lfo2Dest1Param: return graph.lfo2Dest1Index;
    case P::lfo2Dest2Param: return graph.lfo2Dest2Index;
    case P::lfo2Mode: return norm(static_cast<double>(graph.lfo2Mode.load()), 0, 2);
    case P::empty: return 0;
    default: break;
    }
    // The step number comes from the distance to the first step's raw value, so seqStep3Offset
    // reads index 2. This needs the sixteen cases to follow one another in the enum.
    const std::int64_t raw = rawValue(parameter);
    // Offsets span -24 to 24, so a step without offset reads as 0.5.
    if (parameter >= P::seqStep1Offset && parameter <= P::seqStep16Offset)
        return norm(seq.stepOffset[static_cast<std::size_t>(raw - rawValue(P::seqStep1Offset))], -24, 24);
    // The toggles count from their own first case; subtracting the offsets' base would run past
    // the array.
    if (parameter >= P::seqStep1Toggle && parameter <= P::seqStep16Toggle)
        return norm(seq.isStepOn[static_cast<std::size_t>(raw - rawValue(P::seqStep1Toggle))], 0, 1);
    return 0;
}
