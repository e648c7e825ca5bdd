#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every setting of the instrument that a preset stores, a host sees, a panel shows and MIDI
// learn binds: 112 cases in a fixed order. The raw value is the parameter's address in the
// host's parameter tree.
//
// Values cross between controls, presets, the host and the engine normalized to 0...1, except
// the two layer sounds (the sound's number in the sound database) and the three LFO
// destinations (an index into the LFO destination list). A normalized value u turns into the
// real value v as minimum + (maximum - minimum) * u ^ taper, rounded to a whole number for
// the switch-like cases. Every function here is pure; the text functions allocate their
// result and run on any thread but the render thread, the others on any thread.
enum class BaseParameter : std::int64_t {
    mainVolume = 0,
    layer1Volume,
    layer1OscMode,
    layer2Volume,
    layer2OscMode,
    layer1Sound,
    layer2Sound,
    cutoff,
    resonance,
    monoEnable,
    verbEnable,
    verbSize,
    verbLoCut,
    verbMix,
    autopanRate,
    autopanDepth,
    limiterAmount,
    delayEnable,
    delayTime,
    delayFeedback,
    highPass,
    layer2HighPass,
    delayMix,
    legatoEnable,
    glideTime,
    attack,
    decay,
    sustain,
    release,
    phaserEnable,
    phaserSpeed,
    phaserFeedback,
    phaserNotch,
    layer1Semi,
    layer2Semi,
    layer1Detune,
    layer2Detune,
    layer1Pan,
    layer2Pan,
    layer1PWM,
    layer2PWM,
    layer1Waveform,
    layer2Waveform,
    lfoSnapbackEnable,
    lfo1Enable,
    lfo1Rate,
    lfo1Amount,
    lfo1Waveform,
    lfo2Enable,
    lfo2Rate,
    lfo2Amount,
    lfo2Waveform,
    tremoloDepth,
    tremoloRate,
    crushEnable,
    crushAmount,
    crushBitRate,
    distortionEnable,
    distortionAmount,
    layerMix,
    adsrLinkEnable,
    attack2,
    decay2,
    sustain2,
    release2,
    globalBend,
    seqEnable,
    seqDivision,
    seqGate,
    seqTotalSteps,
    seqDestination,
    seqStep1Offset,
    seqStep2Offset,
    seqStep3Offset,
    seqStep4Offset,
    seqStep5Offset,
    seqStep6Offset,
    seqStep7Offset,
    seqStep8Offset,
    seqStep9Offset,
    seqStep10Offset,
    seqStep11Offset,
    seqStep12Offset,
    seqStep13Offset,
    seqStep14Offset,
    seqStep15Offset,
    seqStep16Offset,
    seqStep1Toggle,
    seqStep2Toggle,
    seqStep3Toggle,
    seqStep4Toggle,
    seqStep5Toggle,
    seqStep6Toggle,
    seqStep7Toggle,
    seqStep8Toggle,
    seqStep9Toggle,
    seqStep10Toggle,
    seqStep11Toggle,
    seqStep12Toggle,
    seqStep13Toggle,
    seqStep14Toggle,
    seqStep15Toggle,
    seqStep16Toggle,
    modwheelDestination,
    lfo1Dest1BaseValue,
    lfo1Dest1Param,
    lfo2Dest1BaseValue,
    lfo2Dest1Param,
    lfo2Dest2BaseValue,
    lfo2Dest2Param,
    lfo2Mode,
    empty,
};

inline constexpr std::size_t kBaseParameterCount = 112;

// The prefix of every host identifier: presets store values under "pixtorn" + `identifier`.
inline constexpr std::string_view kParameterIdentifierPrefix = "pixtorn";

namespace base_parameter_detail {

constexpr std::array<BaseParameter, kBaseParameterCount> makeAllCases() noexcept {
    std::array<BaseParameter, kBaseParameterCount> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<BaseParameter>(i);
    return cases;
}

} // namespace base_parameter_detail

// Every case in raw-value order.
inline constexpr std::array<BaseParameter, kBaseParameterCount> kBaseParameterAllCases =
    base_parameter_detail::makeAllCases();

constexpr std::int64_t rawValue(BaseParameter parameter) noexcept { return static_cast<std::int64_t>(parameter); }

// The case with this raw value; none outside 0...111.
constexpr std::optional<BaseParameter> baseParameterFromRawValue(std::int64_t rawValue) noexcept {
    if (rawValue < 0 || rawValue >= static_cast<std::int64_t>(kBaseParameterCount)) return std::nullopt;
    return static_cast<BaseParameter>(rawValue);
}

// The case whose raw value equals a host parameter address; none when no case has it.
constexpr std::optional<BaseParameter> findBaseParameter(std::uint64_t address) noexcept {
    if (address >= kBaseParameterCount) return std::nullopt;
    return static_cast<BaseParameter>(address);
}

// The key presets store the value under (behind the prefix) and the name of the notification
// each change posts: the case name, except "volumeControl", "lfoEnable", "lfoRate" and
// "lfoAmount" for `mainVolume` and the three LFO 2 cases.
std::string_view identifier(BaseParameter parameter) noexcept;

// `kParameterIdentifierPrefix` followed by `identifier`.
std::string hostIdentifier(BaseParameter parameter);

// The host parameter's name and the label of the value display.
std::string_view displayName(BaseParameter parameter) noexcept;

// The real range of the value.
ClosedRange<double> range(BaseParameter parameter) noexcept;

// The value a preset gets when it lacks the parameter and the value the tree starts with.
float defaultValue(BaseParameter parameter) noexcept;

// The exponent of the curve from u to v (1 for a straight line).
double taper(BaseParameter parameter) noexcept;

// Whether v is rounded to the nearest whole number (halves away from zero).
bool roundsToWholeNumber(BaseParameter parameter) noexcept;

// Whether the value is normalized; false for the sound numbers and the LFO destination indexes.
bool isNormalized(BaseParameter parameter) noexcept;

// Whether the host's parameter tree holds it: all but `highPass`, `legatoEnable`,
// `crushBitRate` and `empty`.
bool isInHostTree(BaseParameter parameter) noexcept;

// The real value v of u. A normalized u outside 0...1 counts as the nearer end and NaN as 0;
// a value that is not normalized is its own real value (rounded for the sound numbers).
double realValue(BaseParameter parameter, float u) noexcept;

// The text the panels show for u.
std::string displayValue(BaseParameter parameter, float u);

// The plain text the host shows for u: v with "%.2f".
std::string valueText(BaseParameter parameter, float u);

// The tempo division u selects, shortest first ("1/64" at 0) or, reversed, longest first
// ("8 Bars" at 0). A u outside 0...1 (or NaN) names the nearest end.
std::string divisionText(float u, bool reversed);

// The division index behind `divisionText`: (1 - u when reversed, else u) * 16 in Float,
// rounded halves away from zero and kept within 0...16.
std::int64_t divisionIndex(float u, bool reversed) noexcept;
