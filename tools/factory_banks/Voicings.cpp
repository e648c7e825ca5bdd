/*
 * Holds the factory banks as plain data: two banks of five presets, each preset with its texts, a
 * modwheel destination and a list of parameter names and values. The table is built on first use
 * and then shared by reference. The bank tool passes it to the bank builder together with the ids
 * found in the sound database, so a sound id used here has to exist there.
 */
#include "tools/factory_banks/Voicings.hpp"

namespace factorybanks {

namespace {

// Sounds of the sound database the voicings use.
constexpr float kWarmKeys = 206, kGlassBell = 74, kNylonPluck = 12, kBowedEnsemble = 131, kSoftOrgan = 158,
                kDeepSub = 300;
// Layer modes: 1 plays the layer's sampled sound, 0 its oscillator.
constexpr float kSampled = 1, kOscillator = 0;

// Parameter values are floats, and so are the sound ids among them; whole numbers up to 16777216
// are exact in a float, so an id such as 206 survives unchanged. In both banks a layer names a
// sound only where its mode is kSampled and a waveform only where it is kOscillator. Switching a
// layer's mode therefore means replacing that entry as well.
std::vector<BankVoicing> makeVoicings() {
    // Bank and preset identifiers differ only in their last digits, so an entry made by copying
    // another needs its own identifier. The presets of a bank are numbered from 1 in the order
    // they are listed.
    BankVoicing sampled{"5A1C0E3B-7D24-4F60-9B8A-1C2D3E4F5A60", "Pixtorn Sampled", 0, {}};
    // These presets use all six sound ids between them. The last one is the exception to sampling
    // both layers: it sets an oscillator against the sampled sub. "Nylon and Bow" switches
    // adsrLinkEnable off and gives attack2 and release2 values of their own.
    sampled.presets = {
        {"0F7A2C11-3B4D-4E5F-8A6B-7C8D9E0F1A21", "Warm Keys Layered", "Warm keys with a bell an octave up",
         ModwheelDestination::layerMix, 1, 100.0,
         {{"layer1OscMode", kSampled}, {"layer2OscMode", kSampled}, {"layer1Sound", kWarmKeys},
          {"layer2Sound", kGlassBell}, {"layer2Semi", 1.0f}, {"layerMix", 0.3f}, {"verbEnable", 1}, {"verbMix", 0.3f},
          {"release", 0.35f}}},
        {"0F7A2C11-3B4D-4E5F-8A6B-7C8D9E0F1A22", "Glass Echoes", "Glass bell through a tempo delay",
         ModwheelDestination::cutoff, 2, 90.0,
         {{"layer1OscMode", kSampled}, {"layer2OscMode", kSampled}, {"layer1Sound", kGlassBell},
          {"layer2Sound", kGlassBell}, {"layer2Detune", 0.56f}, {"layerMix", 0.5f}, {"delayEnable", 1},
          {"delayMix", 0.35f}, {"delayFeedback", 0.55f}, {"cutoff", 0.8f}}},
        {"0F7A2C11-3B4D-4E5F-8A6B-7C8D9E0F1A23", "Nylon and Bow", "Plucked nylon over a slow bowed ensemble",
         ModwheelDestination::layerMix, 3, 120.0,
         {{"layer1OscMode", kSampled}, {"layer2OscMode", kSampled}, {"layer1Sound", kNylonPluck},
          {"layer2Sound", kBowedEnsemble}, {"adsrLinkEnable", 0}, {"attack2", 0.45f}, {"release2", 0.5f},
          {"layerMix", 0.45f}, {"verbEnable", 1}}},
        {"0F7A2C11-3B4D-4E5F-8A6B-7C8D9E0F1A24", "Chapel Organ", "Soft organ in a large room",
         ModwheelDestination::tremolo, 4, 120.0,
         {{"layer1OscMode", kSampled}, {"layer2OscMode", kSampled}, {"layer1Sound", kSoftOrgan},
          {"layer2Sound", kSoftOrgan}, {"layer2Semi", 0.0f}, {"layerMix", 0.2f}, {"verbEnable", 1}, {"verbSize", 0.95f},
          {"verbMix", 0.55f}, {"tremoloDepth", 0.2f}}},
        {"0F7A2C11-3B4D-4E5F-8A6B-7C8D9E0F1A25", "Sub and Square", "Deep sub under a square oscillator",
         ModwheelDestination::cutoff, 5, 120.0,
         {{"layer1OscMode", kSampled}, {"layer2OscMode", kOscillator}, {"layer1Sound", kDeepSub},
          {"layer2Waveform", 0.5f}, {"layer2Semi", 1.0f}, {"layerMix", 0.35f}, {"monoEnable", 1}, {"cutoff", 0.55f},
          {"resonance", 0.25f}}},
    };

    // Despite its name this bank depends on the sound database too: "Step Pluck" samples sound 12
    // and "Crushed Keys" sound 206 on the second layer.
    BankVoicing analog{"5A1C0E3B-7D24-4F60-9B8A-1C2D3E4F5A61", "Pixtorn Analog", 1, {}};
    // Some values belong together. "Slow Pulse Pad" detunes its layers to 0.44 and 0.56, the same
    // distance either side of 0.5, and "Wobble Bass" writes 0.35 both as cutoff and as
    // lfo1Dest1BaseValue, so changing one of a pair leaves the other at its old value.
    analog.presets = {
        {"1E8B3D22-4C5E-4F60-9B7C-8D9E0F1A2B31", "Gliding Saw Lead", "Mono saw lead with glide",
         ModwheelDestination::cutoff, 1, 120.0,
         {{"layer1OscMode", kOscillator}, {"layer2OscMode", kOscillator}, {"layer1Waveform", 0.25f},
          {"layer2Waveform", 0.25f}, {"layer2Detune", 0.58f}, {"layerMix", 0.5f}, {"monoEnable", 1},
          {"glideTime", 0.3f}, {"cutoff", 0.6f}, {"resonance", 0.35f}}},
        {"1E8B3D22-4C5E-4F60-9B7C-8D9E0F1A2B32", "Slow Pulse Pad", "Detuned pulses that swell and fade",
         ModwheelDestination::lfo2Rate, 2, 120.0,
         {{"layer1OscMode", kOscillator}, {"layer2OscMode", kOscillator}, {"layer1Waveform", 0.75f},
          {"layer2Waveform", 0.75f}, {"layer1PWM", 0.6f}, {"layer2PWM", 0.2f}, {"layer1Detune", 0.44f},
          {"layer2Detune", 0.56f}, {"attack", 0.7f}, {"release", 0.75f}, {"verbEnable", 1}, {"verbMix", 0.45f}}},
        {"1E8B3D22-4C5E-4F60-9B7C-8D9E0F1A2B33", "Step Pluck", "Short plucks driven by the step sequencer",
         ModwheelDestination::layerMix, 3, 110.0,
         {{"layer1OscMode", kOscillator}, {"layer2OscMode", kSampled}, {"layer2Sound", kNylonPluck},
          {"layer1Waveform", 0.5f}, {"decay", 0.08f}, {"sustain", 0.0f}, {"release", 0.1f}, {"seqEnable", 1},
          {"seqGate", 0.5f}, {"delayEnable", 1}, {"delayMix", 0.25f}}},
        {"1E8B3D22-4C5E-4F60-9B7C-8D9E0F1A2B34", "Wobble Bass", "Filtered bass with a moving cutoff",
         ModwheelDestination::lfo2Rate, 4, 128.0,
         {{"layer1OscMode", kOscillator}, {"layer2OscMode", kOscillator}, {"layer1Waveform", 0.25f},
          {"layer2Waveform", 0.5f}, {"layer1Semi", 0.25f}, {"layer2Semi", 0.25f}, {"monoEnable", 1},
          {"cutoff", 0.35f}, {"resonance", 0.5f}, {"lfo1Enable", 1}, {"lfo1Dest1BaseValue", 0.35f}, {"lfo1Amount", 0.7f},
          {"lfo1Rate", 0.4f}}},
        {"1E8B3D22-4C5E-4F60-9B7C-8D9E0F1A2B35", "Crushed Keys", "Sine keys through the bit crusher",
         ModwheelDestination::tremolo, 5, 120.0,
         {{"layer1OscMode", kOscillator}, {"layer2OscMode", kSampled}, {"layer2Sound", kWarmKeys},
          {"layer1Waveform", 0.0f}, {"layerMix", 0.6f}, {"crushEnable", 1}, {"crushAmount", 0.4f},
          {"tremoloDepth", 0.3f}, {"tremoloRate", 0.5f}}},
    };
    // Both banks are copied into the vector in the order of their numbers, 0 and then 1.
    return {sampled, analog};
}

}  // namespace

// The reference stays valid until the program ends, so callers can keep it without a copy.
const std::vector<BankVoicing>& factoryVoicings() {
    // A local static is built on the first call, once even if threads call together, and does not
    // depend on the order in which other globals are set up.
    static const std::vector<BankVoicing> voicings = makeVoicings();
    return voicings;
}

}  // namespace factorybanks
