// The layer and voice parameters: volume, oscillator mode, sound, waveform, pulse width, glide,
// mono and legato, and the pitch and pan rows of both layers.

#include "app/Audio/Conductor.hpp"

#include "app/Audio/LayerSounds.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <cmath>

namespace {

using P = BaseParameter;

// Does not clamp: applyParameterValue has already brought u into range. lin(0.75, -12, 12) gives
// 6.
double lin(float u, double a, double b) { return a + (b - a) * static_cast<double>(u); }

// Every case not listed here counts as layer 1, including rows that serve both layers, such as
// glideTime. A new layer 2 row must be added to this list as well as to applyLayerValue, or its
// value lands on layer 1.
int layerOf(BaseParameter parameter) {
    switch (parameter) {
    case P::layer2Volume:
    case P::layer2OscMode:
    case P::layer2Sound:
    case P::layer2Waveform:
    case P::layer2PWM:
    case P::layer2Detune:
    case P::layer2Semi:
    case P::layer2Pan: return 2;
    default: return 1;
    }
}

} // namespace

// Expects u as clamped by applyParameterValue. The layer number matters just for rows that exist
// once per layer; glide, mono, legato and bend write to both layers and ignore it.
void Conductor::applyLayerValue(BaseParameter parameter, float u) {
    CoreGeneratorBank& core = *instrument->core;
    const int layer = layerOf(parameter);
    switch (parameter) {
    case P::layer1Volume:
    case P::layer2Volume: setLayerVolume(layer, u); break;
    case P::layer1OscMode:
    case P::layer2OscMode: setLayerOscMode(layer, u); break;
    case P::layer1Sound:
    case P::layer2Sound: setLayerSound(layer, u); break;
    case P::layer1Waveform:
    case P::layer2Waveform: setLayerWaveform(layer, u); break;
    case P::layer1PWM:
    case P::layer2PWM: setLayerPulseWidth(layer, u); break;
    case P::glideTime: {
        // Full travel is 0.5, so u = 0.5 stores 0.25. The two samplers and four oscillator banks
        // must get the same number, because the read-back asks sampler1 alone.
        const double glide = 0.5 * static_cast<double>(u);
        core.sampler1->setGlideRate(glide);
        core.sampler2->setGlideRate(glide);
        core.realOsc1->portamentoTime = glide;
        core.realOsc2->portamentoTime = glide;
        core.pwmOsc1->portamentoTime = glide;
        core.pwmOsc2->portamentoTime = glide;
        break;
    }
    case P::monoEnable: setMono(u); break;
    case P::legatoEnable: setLegato(u); break;
    case P::layer1Detune:
    case P::layer2Detune:
        (layer == 1 ? core.sampler1Detune : core.sampler2Detune) = lin(u, -1, 1);
        // The offset has to be stored before this call, which is told the layer but not the new
        // value.
        core.applyPitchOffsets(layer);
        break;
    // Rounds to whole semitones: u = 0.6 maps to 2.4 and stores 2, which reads back as 14/24,
    // about 0.583, not as 0.6.
    case P::layer1Semi:
    case P::layer2Semi:
        (layer == 1 ? core.sampler1SemitoneOffset : core.sampler2SemitoneOffset) = std::round(lin(u, -12, 12));
        core.applyPitchOffsets(layer);
        break;
    case P::layer1Pan:
    case P::layer2Pan: (layer == 1 ? core.sampler1Panner : core.sampler2Panner)->setPan(lin(u, -1, 1)); break;
    // Unlike the semitone rows the bend is not rounded, and the call without a layer covers both.
    // u = 0.5 means no bend.
    case P::globalBend:
        core.globalBendTuning = lin(u, -12, 12);
        core.applyPitchOffsets();
        break;
    default: break;
    }
}

// Writes the sampler and both oscillator mixers whatever the oscillator mode is, so a mode switch
// needs no volume update. The sampler has its own scale: u = 0.5 sets 4 there and 0.5 on the
// mixers.
void Conductor::setLayerVolume(int layer, float u) {
    CoreGeneratorBank& core = *instrument->core;
    (layer == 1 ? core.sampler1 : core.sampler2)->setMasterVolume(8.0 * static_cast<double>(u));
    (layer == 1 ? core.osc1Mixer : core.osc2Mixer)->setVolume(static_cast<double>(u));
    (layer == 1 ? core.pwmOsc1Mixer : core.pwmOsc2Mixer)->setVolume(static_cast<double>(u));
}

// The parameter is inverted against the flag: oscillator mode is on for any u below 1 and off at
// exactly 1, so 0.99 still selects the oscillators.
void Conductor::setLayerOscMode(int layer, float u) {
    CoreGeneratorBank& core = *instrument->core;
    auto& oscMode = layer == 1 ? core.layer1OscMode : core.layer2OscMode;
    auto& pwmMode = layer == 1 ? core.layer1PWMMode : core.layer2PWMMode;
    const auto& wave = layer == 1 ? core.osc1Wave : core.osc2Wave;
    oscMode = u < 1.0f;
    // There is no check for an unchanged mode, so setting the same value again also stops the
    // layer's notes.
    core.stopAllLayerNotes(layer);
    // Leaving oscillator mode clears the PWM flag, and entering it with the pwm waveform selected
    // sets it again. Entering with another waveform runs neither branch and leaves the flag as it
    // was.
    if (!oscMode) pwmMode = false;
    else if (wave == OSCWaveforms::pwm) pwmMode = true;
}

// u is a sound number here, not a 0 to 1 position; clampedParameterValue lets it run up to 10000.
void Conductor::setLayerSound(int layer, float u) {
    // Reading the sound table and loading samples never happen on the render thread: the load
    // goes through the deferred queue to the main thread.
    if (platform::isRenderThread()) {
        // The entry carries the layer in its byte and the sound number in its number field.
        // runParameterWork truncates that number and calls loadLayerSound just as the direct path
        // below does; the name index 0 plays no part in this work.
        parameterRelay_->perform({NotificationRelay::Work::loadSound, 0, NotificationRelay::Payload::none,
                                  static_cast<std::uint8_t>(layer), u});
        return;
    }
    (void)loadLayerSound(*instrument, layer, static_cast<std::int64_t>(std::trunc(u)));
}

// Truncates 4 * u to a raw waveform, so 0.5 gives 2, 0.99 gives 3 and only 1 gives 4. A raw value
// without a case becomes sine.
void Conductor::setLayerWaveform(int layer, float u) {
    CoreGeneratorBank& core = *instrument->core;
    auto& waveField = layer == 1 ? core.osc1Wave : core.osc2Wave;
    const auto wave =
        oscWaveformFromRawValue(static_cast<int>(std::trunc(4.0 * static_cast<double>(u)))).value_or(OSCWaveforms::sine);
    // The exchange stores the new waveform and returns the old one in one step. The branches below
    // depend on both, and the new one is in place before any restart.
    const OSCWaveforms previous = waveField.exchange(wave);
    const bool oscMode = layer == 1 ? core.layer1OscMode.load() : core.layer2OscMode.load();
    double gain = 2;
    bool setTables = false;
    // Coming from pwm, the oscillators restart whether or not oscillator mode is on; going to pwm,
    // they restart only when it is on. Between two other waveforms a change of table index is
    // enough.
    if (previous == OSCWaveforms::pwm) {
        core.restartLayerOscillators(layer);
        setTables = wave != OSCWaveforms::pwm;
    } else if (wave == OSCWaveforms::pwm) {
        if (oscMode) core.restartLayerOscillators(layer);
    } else {
        setTables = true;
    }
    if (setTables) {
        const auto& bank = layer == 1 ? core.realOsc1 : core.realOsc2;
        bank->waveformIndex = static_cast<double>(static_cast<int>(wave));
        // The index goes to the bank and to its existing oscillators too, so the two agree.
        for (const auto& oscillator : bank->oscillators) oscillator->setIndex(bank->waveformIndex);
        // Sine and triangle get twice the gain of the other table waveforms. When the new waveform
        // is pwm this block is skipped and the gain stays 2.
        gain = wave == OSCWaveforms::sine || wave == OSCWaveforms::triangle ? 4 : 2;
    }
    (layer == 1 ? core.osc1Booster : core.osc2Booster)->setGain(gain);
    (layer == 1 ? core.layer1PWMMode : core.layer2PWMMode) = wave == OSCWaveforms::pwm;
}

// Maps u onto widths from 0.01 to 0.5, so u = 0.5 gives 0.255. The read-back uses the same two
// limits and must change with them.
void Conductor::setLayerPulseWidth(int layer, float u) {
    CoreGeneratorBank& core = *instrument->core;
    const double width = 0.01 + 0.49 * static_cast<double>(u);
    auto& bank = *(layer == 1 ? core.pwmOsc1 : core.pwmOsc2);
    // Leaving on an equal width spares the held notes a needless replay.
    if (width == bank.pwm.load()) return;
    bank.pwm = width;
    // The width is stored before the replay. With the PWM flag off it is only kept, and held notes
    // go on undisturbed.
    if (layer == 1 ? core.layer1PWMMode.load() : core.layer2PWMMode.load()) core.replayHeldNotes(layer);
}

void Conductor::setMono(float u) {
    CoreGeneratorBank& core = *instrument->core;
    const bool mono = u > 0;
    core.sampler1->setIsMonophonic(mono);
    core.sampler2->setIsMonophonic(mono);
    core.realOsc1->monoMode = mono;
    core.realOsc2->monoMode = mono;
    core.pwmOsc1->monoMode = mono;
    core.pwmOsc2->monoMode = mono;
    // One layer in oscillator mode is enough to stop the notes of both layers.
    if (core.layer1OscMode || core.layer2OscMode) core.stopAllNotes();
    // Mono carries legato with it, on as well as off. A legato setting that differs from mono
    // therefore has to be applied after monoEnable, or this call overwrites it.
    setLegato(u);
}

// Sets legato without looking at mono, so legatoEnable can change it alone afterwards.
void Conductor::setLegato(float u) {
    CoreGeneratorBank& core = *instrument->core;
    const bool legato = u > 0;
    core.sampler1->setIsLegato(legato);
    core.sampler2->setIsLegato(legato);
    core.realOsc1->isLegato = legato;
    core.realOsc2->isLegato = legato;
    core.pwmOsc1->isLegato = legato;
    core.pwmOsc2->isLegato = legato;
}
