/*
 * Fixes at compile time which parameter stands at which host position, as one table that the rest
 * of the program reads through a constant reference. Positions count from 0, so inserting,
 * removing or swapping an entry changes what the positions after it mean, and anything stored by
 * position would then name another parameter.
 */
#pragma once

#include "app/Audio/BaseParameter.hpp"

#include <array>
#include <cstddef>

// The parameters the host sees, in the order it sees them: position i in this list is the
// parameter's position in the host's parameter tree (and the port index of a plug-in wrapper).
// Every case but `highPass`, `legatoEnable`, `crushBitRate` and `empty`, each once.
inline constexpr std::size_t kHostParameterCount = 108;

namespace host_parameter_detail {

using P = BaseParameter;

// The count must match the entries: one too many does not compile, but one too few compiles and
// fills the last place with the parameter whose raw value is 0. The sequencer steps run in two
// unbroken blocks, so step n has its offset at 57 + n and its toggle at 73 + n; step 5, for
// example, is at 62 and 78.
inline constexpr std::array<BaseParameter, kHostParameterCount> order{
    P::mainVolume,        P::layerMix,         P::cutoff,           P::resonance,        P::limiterAmount,
    P::delayEnable,       P::delayTime,        P::delayFeedback,    P::delayMix,         P::monoEnable,
    P::glideTime,         P::verbEnable,       P::verbSize,         P::verbLoCut,        P::verbMix,
    P::autopanRate,       P::autopanDepth,     P::layer1Volume,     P::layer2Volume,     P::layer1OscMode,
    P::layer2OscMode,     P::seqEnable,        P::seqGate,          P::seqDivision,      P::seqTotalSteps,
    P::seqDestination,    P::attack,           P::decay,            P::sustain,          P::release,
    P::adsrLinkEnable,    P::attack2,          P::decay2,           P::sustain2,         P::release2,
    P::phaserEnable,      P::phaserSpeed,      P::phaserFeedback,   P::phaserNotch,      P::layer1Semi,
    P::layer2Semi,        P::layer1Detune,     P::layer2Detune,     P::layer1Pan,        P::layer2Pan,
    P::layer1PWM,         P::layer2PWM,        P::layer2HighPass,   P::layer1Waveform,   P::layer2Waveform,
    P::tremoloRate,       P::tremoloDepth,     P::crushEnable,      P::crushAmount,      P::distortionEnable,
    P::distortionAmount,  P::layer1Sound,      P::layer2Sound,      P::seqStep1Offset,   P::seqStep2Offset,
    P::seqStep3Offset,    P::seqStep4Offset,   P::seqStep5Offset,   P::seqStep6Offset,   P::seqStep7Offset,
    P::seqStep8Offset,    P::seqStep9Offset,   P::seqStep10Offset,  P::seqStep11Offset,  P::seqStep12Offset,
    P::seqStep13Offset,   P::seqStep14Offset,  P::seqStep15Offset,  P::seqStep16Offset,  P::seqStep1Toggle,
    P::seqStep2Toggle,    P::seqStep3Toggle,   P::seqStep4Toggle,   P::seqStep5Toggle,   P::seqStep6Toggle,
    P::seqStep7Toggle,    P::seqStep8Toggle,   P::seqStep9Toggle,   P::seqStep10Toggle,  P::seqStep11Toggle,
    P::seqStep12Toggle,   P::seqStep13Toggle,  P::seqStep14Toggle,  P::seqStep15Toggle,  P::seqStep16Toggle,
    P::modwheelDestination, P::lfo1Dest1Param, P::lfo1Dest1BaseValue, P::lfo1Rate,       P::lfo1Amount,
    P::lfo1Waveform,      P::lfo2Dest1Param,   P::lfo2Dest1BaseValue, P::lfo2Dest2Param, P::lfo2Dest2BaseValue,
    P::lfo2Rate,          P::lfo2Amount,       P::lfo2Waveform,     P::lfo2Mode,         P::globalBend,
    P::lfoSnapbackEnable, P::lfo1Enable,       P::lfo2Enable,
};

} // namespace host_parameter_detail

// A reference rather than a second array, so both names stand for the same storage and cannot
// drift apart.
inline constexpr const std::array<BaseParameter, kHostParameterCount>& kHostParameterOrder =
    host_parameter_detail::order;
