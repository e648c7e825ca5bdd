/*
 * Answers each question about a parameter from one table, `kRows`, indexed by the parameter's raw
 * value. A normalized control position u becomes the real value v in `realValue`, which applies
 * the row's range, taper and rounding; `displayValue` then picks a text format by the row's `Text`
 * kind. Some formats print v, others print u itself, so the same row can have a range that its
 * text does not show. Nothing here changes state, and the helpers turn NaN and out-of-range input
 * into an end or a fallback name.
 */
#include "app/Audio/BaseParameter.hpp"

#include "app/Audio/MusicalDivision.hpp"
#include "app/presets/ModwheelDestination.hpp"
#include "framework/Common/Internals/Taper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The kind of display text a case shows.
enum class Text {
    // Prints u, not v: the main volume at u = 0.777 shows "77%" although its real value is 1.2 *
    // 0.777 = 0.9324.
    percent,
    onOff,
    mode,
    // Drops the fraction of v, where `hertz` keeps two decimals.
    wholeHertz,
    hertz,
    // Runs against the control: 1500 Hz at u = 0 down to 100 Hz at u = 1.
    hertzReversed,
    seconds,
    decimal,
    // Rounds v itself, so it also suits rows whose `rounded` is false, such as the sequencer step
    // offsets.
    wholeNumber,
    division,
    divisionReversed,
    pulseWidth,
    oscillatorWaveform,
    lfoWaveform,
    bitDepth,
    // Builds the shares of both layers from the single u.
    layerBalance,
    sequencerDestination,
    modwheelDestination,
    lfoMode,
    // A fixed word, used for the rows whose value is a sound number or a destination index and so
    // means nothing as a quantity.
    updated,
    emptyText,
};

// One parameter's constants. The fields are filled by position, so a changed field order has to be
// carried through every row of the table.
struct Row {
    std::string_view identifier;
    std::string_view displayName;
    // `minimum` and `maximum` are in real units and are the values of v at u = 0 and u = 1. Rows
    // that are not normalized skip them in `realValue`.
    double minimum;
    double maximum;
    // Given as u, not in real units: the cutoff's 1.0 means 20000 Hz, and a semitone row's 0.5
    // means -12 + 24 * 0.5 = 0. For the sound numbers and LFO destinations it is the number or
    // index itself.
    float defaultValue;
    // Above 1 it spreads the low end over more of the control's travel: with 3.3 the cutoff at u =
    // 0.5 is about 110 + 19890 * 0.1015 = 2129 Hz, far below the middle of its range.
    double taper;
    // Makes v a whole number after the curve is applied, so a 0...1 switch flips at u = 0.5.
    bool rounded;
    Text text;
};

// One row per case, in raw-value order.
constexpr std::array<Row, kBaseParameterCount> kRows{{
    {"volumeControl", "Volume", 0.0, 1.2, 0.777f, 1.0, false, Text::percent}, // mainVolume
    {"layer1Volume", "Layer 1 Volume", 0.0, 8.0, 0.6f, 1.0, false, Text::percent}, // layer1Volume
    {"layer1OscMode", "Layer 1 Mode", 0.0, 1.0, 0.0f, 1.0, true, Text::mode}, // layer1OscMode
    {"layer2Volume", "Layer 2 Volume", 0.0, 8.0, 0.6f, 1.0, false, Text::percent}, // layer2Volume
    {"layer2OscMode", "Layer 2 Mode", 0.0, 1.0, 0.0f, 1.0, true, Text::mode}, // layer2OscMode
    {"layer1Sound", "Layer 1 Sound", 0.0, 10000.0, 206.0f, 1.0, true, Text::updated}, // layer1Sound
    {"layer2Sound", "Layer 2 Sound", 0.0, 10000.0, 74.0f, 1.0, true, Text::updated}, // layer2Sound
    {"cutoff", "Filter Cutoff", 110.0, 20000.0, 1.0f, 3.3, false, Text::wholeHertz}, // cutoff
    {"resonance", "Filter Rez", 0.0, 0.99, 0.0f, 1.0, false, Text::percent}, // resonance
    {"monoEnable", "Mono Enable", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // monoEnable
    {"verbEnable", "Verb Enable", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // verbEnable
    {"verbSize", "Verb Size", 0.4, 0.99, 0.4f, 1.0, false, Text::percent}, // verbSize
    {"verbLoCut", "Verb LoCut", 10.0, 1000.0, 0.1f, 1.0, false, Text::percent}, // verbLoCut
    {"verbMix", "Verb Mix", 0.0, 1.0, 0.4f, 1.0, false, Text::percent}, // verbMix
    {"autopanRate", "Autopan Rate", 0.0, 1.0, 0.0f, 1.0, false, Text::divisionReversed}, // autopanRate
    {"autopanDepth", "Autopan Depth", 0.0, 1.0, 0.0f, 1.0, false, Text::percent}, // autopanDepth
    {"limiterAmount", "Limiter Amount", 0.0, 1.0, 0.5f, 1.0, false, Text::percent}, // limiterAmount
    {"delayEnable", "Delay Enable", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // delayEnable
    {"delayTime", "Delay Time", 0.0, 2.0, 0.3f, 1.0, false, Text::division}, // delayTime
    {"delayFeedback", "Delay Feedback", 0.0, 1.0, 0.5f, 1.0, false, Text::percent}, // delayFeedback
    {"highPass", "Global Hi-Pass", 0.0, 800.0, 0.0f, 1.5, false, Text::hertz}, // highPass
    {"layer2HighPass", "Layer 2 Hi-Pass", 0.0, 800.0, 0.0f, 1.5, false, Text::hertz}, // layer2HighPass
    {"delayMix", "Delay Mix", 0.0, 1.0, 0.5f, 1.0, false, Text::percent}, // delayMix
    {"legatoEnable", "Legato Enable", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // legatoEnable
    {"glideTime", "Glide Time", 0.0, 0.5, 0.0f, 1.0, false, Text::percent}, // glideTime
    {"attack", "Layer 1 Attack", 0.01, 5.0, 0.01f, 1.505, false, Text::seconds}, // attack
    {"decay", "Layer 1 Decay", 0.0, 3.0, 0.01f, 1.0, false, Text::seconds}, // decay
    {"sustain", "Layer 1 Sustain", 0.0, 1.0, 1.0f, 1.0, false, Text::percent}, // sustain
    {"release", "Layer 1 Release", 0.01, 8.0, 0.15f, 1.505, false, Text::seconds}, // release
    {"phaserEnable", "Phaser", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // phaserEnable
    {"phaserSpeed", "Phaser Speed", 0.0, 1.0, 0.0f, 1.0, false, Text::divisionReversed}, // phaserSpeed
    {"phaserFeedback", "Phaser Feedback", 0.0, 0.8, 0.0f, 1.0, false, Text::percent}, // phaserFeedback
    {"phaserNotch", "Phaser Notch", 100.0, 1500.0, 0.0f, 1.0, false, Text::hertzReversed}, // phaserNotch
    {"layer1Semi", "Layer 1 Semitone", -12.0, 12.0, 0.5f, 1.0, true, Text::wholeNumber}, // layer1Semi
    {"layer2Semi", "Layer 2 Semitone", -12.0, 12.0, 0.5f, 1.0, true, Text::wholeNumber}, // layer2Semi
    {"layer1Detune", "Layer 1 Detune", -1.0, 1.0, 0.5f, 1.0, false, Text::decimal}, // layer1Detune
    {"layer2Detune", "Layer 2 Detune", -1.0, 1.0, 0.5f, 1.0, false, Text::decimal}, // layer2Detune
    {"layer1Pan", "Layer 1 Pan", -1.0, 1.0, 0.5f, 1.0, false, Text::decimal}, // layer1Pan
    {"layer2Pan", "Layer 2 Pan", -1.0, 1.0, 0.5f, 1.0, false, Text::decimal}, // layer2Pan
    {"layer1PWM", "OSC 1 PWM", 0.01, 0.5, 0.3f, 1.0, false, Text::pulseWidth}, // layer1PWM
    {"layer2PWM", "OSC 2 PWM", 0.01, 0.5, 0.3f, 1.0, false, Text::pulseWidth}, // layer2PWM
    {"layer1Waveform", "OSC 1", 0.0, 4.0, 1.0f, 1.0, false, Text::oscillatorWaveform}, // layer1Waveform
    {"layer2Waveform", "OSC 2", 0.0, 4.0, 1.0f, 1.0, false, Text::oscillatorWaveform}, // layer2Waveform
    {"lfoSnapbackEnable", "LFO Snapback Sound", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // lfoSnapbackEnable
    {"lfo1Enable", "LFO 1", 0.0, 1.0, 0.0f, 1.0, false, Text::onOff}, // lfo1Enable
    {"lfo1Rate", "LFO1 Rate", 0.0, 10.0, 0.2f, 1.0, false, Text::divisionReversed}, // lfo1Rate
    {"lfo1Amount", "LFO1 Amount", 0.0, 1.0, 0.5f, 1.0, false, Text::percent}, // lfo1Amount
    {"lfo1Waveform", "LFO1 Waveform", 0.0, 3.0, 0.0f, 1.0, false, Text::lfoWaveform}, // lfo1Waveform
    {"lfoEnable", "LFO", 0.0, 1.0, 0.0f, 1.0, false, Text::onOff}, // lfo2Enable
    {"lfoRate", "LFO Rate", 0.0, 10.0, 0.0f, 1.0, false, Text::divisionReversed}, // lfo2Rate
    {"lfoAmount", "LFO Amount", 0.0, 1.0, 0.5f, 1.0, false, Text::percent}, // lfo2Amount
    {"lfo2Waveform", "LFO Waveform", 0.0, 3.0, 0.0f, 1.0, false, Text::lfoWaveform}, // lfo2Waveform
    {"tremoloDepth", "Tremolo Depth", 0.0, 1.0, 0.0f, 1.0, false, Text::percent}, // tremoloDepth
    {"tremoloRate", "Tremolo Rate", 0.0, 1.0, 0.0f, 1.0, false, Text::divisionReversed}, // tremoloRate
    {"crushEnable", "Lo-Fi Mode", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // crushEnable
    {"crushAmount", "Crush", 0.0, 0.02, 0.0f, 1.0, false, Text::percent}, // crushAmount
    {"crushBitRate", "Lo-Fi", 0.0, 5.0, 0.0f, 1.0, false, Text::bitDepth}, // crushBitRate
    {"distortionEnable", "Fire", 0.0, 1.0, 0.0f, 1.0, false, Text::onOff}, // distortionEnable
    {"distortionAmount", "Fire Power", 1.0, 2.99, 0.4f, 1.1, false, Text::percent}, // distortionAmount
    {"layerMix", "Layer Mix", 0.0, 1.0, 0.0f, 1.0, false, Text::layerBalance}, // layerMix
    {"adsrLinkEnable", "ADSR Link", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // adsrLinkEnable
    {"attack2", "Layer 2 Attack", 0.01, 5.0, 0.01f, 1.505, false, Text::seconds}, // attack2
    {"decay2", "Layer 2 Decay", 0.0, 3.0, 0.01f, 1.0, false, Text::seconds}, // decay2
    {"sustain2", "Layer 2 Sustain", 0.0, 1.0, 1.0f, 1.0, false, Text::percent}, // sustain2
    {"release2", "Layer 2 Release", 0.01, 8.0, 0.15f, 1.505, false, Text::seconds}, // release2
    {"globalBend", "Quick Tune", -12.0, 12.0, 0.5f, 1.0, false, Text::decimal}, // globalBend
    {"seqEnable", "Sequencer", 0.0, 1.0, 0.0f, 1.0, true, Text::onOff}, // seqEnable
    {"seqDivision", "Seq Rate", 0.0, 1.0, 0.75f, 1.0, false, Text::divisionReversed}, // seqDivision
    {"seqGate", "Seq Gate", 0.0, 1.0, 0.99f, 1.0, false, Text::percent}, // seqGate
    {"seqTotalSteps", "Seq Total Steps", 1.0, 16.0, 7.0f / 15.0f, 1.0, false, Text::wholeNumber}, // seqTotalSteps
    {"seqDestination", "Seq Destination", 0.0, 2.0, 0.0f, 1.0, false, Text::sequencerDestination}, // seqDestination
    {"seqStep1Offset", "Seq Step 1", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep1Offset
    {"seqStep2Offset", "Seq Step 2", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep2Offset
    {"seqStep3Offset", "Seq Step 3", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep3Offset
    {"seqStep4Offset", "Seq Step 4", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep4Offset
    {"seqStep5Offset", "Seq Step 5", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep5Offset
    {"seqStep6Offset", "Seq Step 6", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep6Offset
    {"seqStep7Offset", "Seq Step 7", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep7Offset
    {"seqStep8Offset", "Seq Step 8", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep8Offset
    {"seqStep9Offset", "Seq Step 9", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep9Offset
    {"seqStep10Offset", "Seq Step 10", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep10Offset
    {"seqStep11Offset", "Seq Step 11", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep11Offset
    {"seqStep12Offset", "Seq Step 12", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep12Offset
    {"seqStep13Offset", "Seq Step 13", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep13Offset
    {"seqStep14Offset", "Seq Step 14", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep14Offset
    {"seqStep15Offset", "Seq Step 15", -24.0, 24.0, 0.5f, 1.0, false, Text::wholeNumber}, // seqStep15Offset
    {"seqStep16Offset", "Seq Step 16", -24.0, 24.0, 0.75f, 1.0, false, Text::wholeNumber}, // seqStep16Offset
    {"seqStep1Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep1Toggle
    {"seqStep2Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep2Toggle
    {"seqStep3Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep3Toggle
    {"seqStep4Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep4Toggle
    {"seqStep5Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep5Toggle
    {"seqStep6Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep6Toggle
    {"seqStep7Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep7Toggle
    {"seqStep8Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep8Toggle
    {"seqStep9Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep9Toggle
    {"seqStep10Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep10Toggle
    {"seqStep11Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep11Toggle
    {"seqStep12Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep12Toggle
    {"seqStep13Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep13Toggle
    {"seqStep14Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep14Toggle
    {"seqStep15Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep15Toggle
    {"seqStep16Toggle", "Seq Step Toggle", 0.0, 1.0, 1.0f, 1.0, true, Text::onOff}, // seqStep16Toggle
    {"modwheelDestination", "Modwheel Destination", 0.0, 3.0, 1.0f / 3.0f, 1.0, false, Text::modwheelDestination}, // modwheelDestination
    {"lfo1Dest1BaseValue", "LFO1 Dest BaseValue", 0.0, 1.0, 0.0f, 1.0, false, Text::decimal}, // lfo1Dest1BaseValue
    {"lfo1Dest1Param", "LFO1 Destination", 0.0, 1.0, 1.0f, 1.0, false, Text::updated}, // lfo1Dest1Param
    {"lfo2Dest1BaseValue", "LFO Dest 1 BaseValue", 0.0, 1.0, 0.0f, 1.0, false, Text::decimal}, // lfo2Dest1BaseValue
    {"lfo2Dest1Param", "LFO Dest 1", 0.0, 1.0, 2.0f, 1.0, false, Text::updated}, // lfo2Dest1Param
    {"lfo2Dest2BaseValue", "LFO Dest 2 BaseValue", 0.0, 1.0, 0.0f, 1.0, false, Text::decimal}, // lfo2Dest2BaseValue
    {"lfo2Dest2Param", "LFO Dest 2", 0.0, 1.0, 0.0f, 1.0, false, Text::updated}, // lfo2Dest2Param
    {"lfo2Mode", "LFO Mode", 0.0, 2.0, 0.0f, 1.0, false, Text::lfoMode}, // lfo2Mode
    {"empty", "---", 0.0, 1.0, 0.0f, 1.0, false, Text::emptyText}, // empty
}};

// There is no bounds check, so the parameter has to be one of the enum's cases; numbers from
// outside go through `baseParameterFromRawValue` or `findBaseParameter` first. The table must
// follow the enum's order, as a swapped pair of rows would still compile and give both parameters
// the other's range and text.
const Row& row(BaseParameter parameter) noexcept { return kRows[static_cast<std::size_t>(parameter)]; }

// The whole part of x toward zero; NaN gives 0 and values beyond the integer range its ends.
std::int64_t wholePart(double x) noexcept {
    // Comes before the clamp because `std::clamp` would let NaN through, and converting NaN to an
    // integer is undefined.
    if (std::isnan(x)) return 0;
    // Just under 2^63 (about 9.22e18), so the clamped double always fits the integer it is cast
    // to.
    constexpr double kLimit = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(x), -kLimit, kLimit));
}

// The whole part of x * 100, computed in Float, followed by "%".
std::string percentText(float x) {
    // Cuts the fraction instead of rounding: 0.999 shows "99%", and "100%" appears only once the
    // product reaches 100.
    return std::to_string(wholePart(static_cast<double>(x * 100.0f))) + "%";
}

// `format` has to consume exactly one double. The number is cut at 63 characters by `snprintf`,
// while the suffix is appended afterwards and is not limited.
std::string formatted(const char* format, double value, std::string_view suffix = {}) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string result(text);
    result.append(suffix);
    return result;
}

// The name at the whole part of v, or `fallback` outside the list.
template <std::size_t N>
std::string_view named(double v, const std::array<std::string_view, N>& names, std::string_view fallback) {
    // Cutting toward zero means a value between -1 and 0 still picks the first name; from -1 down
    // and from N up the fallback is used.
    const std::int64_t index = wholePart(v);
    if (index < 0 || index >= static_cast<std::int64_t>(N)) return fallback;
    return names[static_cast<std::size_t>(index)];
}

// The order is the stored meaning of the value. The waveform rows run from 0 to 4, so a straight
// taper gives Triangle at u = 0.25 (v = 1), Saw at 0.99 (v = 3.96), and Pulse only at the very
// top, where v reaches 4.
constexpr std::array<std::string_view, 5> kOscillatorWaveforms{"Sine", "Triangle", "Square", "Saw", "Pulse"};
// Matches rows with a maximum of 3; a fifth name could not be selected until that maximum grew as
// well.
constexpr std::array<std::string_view, 4> kLFOWaveforms{"Sine", "Square", "Up Ramp/Uni-Tri", "Down Ramp/Uni-Tri"};
// Its row ends at 5, so u = 0.5 gives v = 2.5, index 2 and "8-bit".
constexpr std::array<std::string_view, 6> kBitDepths{"16-bit", "12-bit", "8-bit", "6-bit", "4-bit", "2-bit"};
constexpr std::array<std::string_view, 3> kSequencerDestinations{"Both", "Layer 1", "Layer 2"};
constexpr std::array<std::string_view, 3> kLFOModes{"Free", "Restart", "One shot"};

// A number that matches no destination reads as the layer mix. The default u of 1/3 gives v = 1
// because the nearest Float lies slightly above one third; cutting a value slightly below would
// give 0.
std::string_view modwheelDestinationName(double v) {
    const auto destination = modwheelDestinationFromRawValue(wholePart(v));
    switch (destination.value_or(ModwheelDestination::layerMix)) {
    case ModwheelDestination::cutoff: return "Filter Cutoff";
    case ModwheelDestination::layerMix: return "Layer Mix";
    case ModwheelDestination::lfo2Rate: return "LFO 2 Rate";
    case ModwheelDestination::tremolo: return "Tremolo";
    }
    // Reached only by an enumerator value without a case above; it keeps every path returning a
    // name.
    return "Layer Mix";
}

} // namespace

std::string_view identifier(BaseParameter parameter) noexcept { return row(parameter).identifier; }

// The prefix is joined without a separator and goes in front of the identifier, not the case name:
// `mainVolume` becomes "pixtornvolumeControl". Changing either part changes the key under which
// presets look the value up.
std::string hostIdentifier(BaseParameter parameter) {
    std::string result(kParameterIdentifierPrefix);
    result.append(identifier(parameter));
    return result;
}

std::string_view displayName(BaseParameter parameter) noexcept { return row(parameter).displayName; }

ClosedRange<double> range(BaseParameter parameter) noexcept {
    return {row(parameter).minimum, row(parameter).maximum};
}

float defaultValue(BaseParameter parameter) noexcept { return row(parameter).defaultValue; }

double taper(BaseParameter parameter) noexcept { return row(parameter).taper; }

bool roundsToWholeNumber(BaseParameter parameter) noexcept { return row(parameter).rounded; }

// Decides whether `realValue` applies the curve. A sound number such as 206 put through it would
// count as a u beyond 1 and end up at the maximum.
bool isNormalized(BaseParameter parameter) noexcept {
    switch (parameter) {
    case BaseParameter::layer1Sound:
    case BaseParameter::layer2Sound:
    case BaseParameter::lfo1Dest1Param:
    case BaseParameter::lfo2Dest1Param:
    case BaseParameter::lfo2Dest2Param: return false;
    // A new case counts as normalized unless it is listed above.
    default: return true;
    }
}

bool isInHostTree(BaseParameter parameter) noexcept {
    switch (parameter) {
    case BaseParameter::highPass:
    case BaseParameter::legatoEnable:
    case BaseParameter::crushBitRate:
    case BaseParameter::empty: return false;
    // A new case joins the host's tree unless it is listed above.
    default: return true;
    }
}

double realValue(BaseParameter parameter, float u) noexcept {
    const Row& r = row(parameter);
    // The curve is computed in double although u is a Float. With the high-pass taper of 1.5, u =
    // 0.5 gives 800 * 0.3536, about 282.84 Hz.
    const double v = isNormalized(parameter) ? denormalized(static_cast<double>(u), r.minimum, r.maximum, r.taper)
                                             : static_cast<double>(u);
    // Rounding comes last, on the real scale; rounding u first would leave a -12...12 row only its
    // two ends.
    return r.rounded ? std::round(v) : v;
}

std::int64_t divisionIndex(float u, bool reversed) noexcept {
    // Sixteen steps join seventeen divisions, so each end gets half the travel of an inner one.
    // Reversed, u = 0.75 gives 0.25 * 16 = 4.
    const float scaled = (reversed ? 1.0f - u : u) * 16.0f;
    // NaN counts as u = 0, which is index 16 when reversed. Left to `wholePart` it would become 0
    // in both directions.
    if (std::isnan(scaled)) return reversed ? 16 : 0;
    // The clamp follows the rounding and catches a u outside 0...1: 1.2 gives 19.2, then 19, then
    // 16.
    return std::clamp<std::int64_t>(wholePart(std::round(static_cast<double>(scaled))), 0, 16);
}

std::string divisionText(float u, bool reversed) {
    // The cast depends on `MusicalDivision` numbering its cases 0 to 16 from the shortest; the
    // clamped index never leaves that span.
    return std::string(description(static_cast<MusicalDivision>(divisionIndex(u, reversed))));
}

// Ignores the row's text kind, so a switch reads "1.00" here and "On" in `displayValue`.
std::string valueText(BaseParameter parameter, float u) { return formatted("%.2f", realValue(parameter, u)); }

std::string displayValue(BaseParameter parameter, float u) {
    // Computed for every kind, though the percent, division, reversed hertz, pulse width and layer
    // balance texts work from u alone.
    const double v = realValue(parameter, u);
    switch (row(parameter).text) {
    case Text::percent: return percentText(u);
    // An exact comparison. Rounded rows read "On" from u = 0.5, but `lfo1Enable`, `lfo2Enable` and
    // `distortionEnable` are not rounded and read "On" only when v is exactly 1.
    case Text::onOff: return v == 1.0 ? "On" : "Off";
    case Text::mode: return v == 1.0 ? "PCM" : "Analog";
    case Text::wholeHertz: return std::to_string(wholePart(v)) + " Hz";
    case Text::hertz: return formatted("%.02f", v, " Hz");
    // Repeats the notch row's 100...1500 range as 100 + 1400, so the two have to change together.
    // At u = 0.25 it shows 100 + 1400 * 0.75 = "1150.00 Hz".
    case Text::hertzReversed: return formatted("%.02f", 100.0 + 1400.0 * (1.0 - static_cast<double>(u)), " Hz");
    case Text::seconds: return formatted("%.02f", v, " sec");
    case Text::decimal: return formatted("%.02f", v);
    // Step offsets reach this unrounded: u = 0.52 gives -24 + 48 * 0.52 = 0.96, shown as "1",
    // where cutting alone would show "0". Going through an integer also avoids a "-0" for small
    // negative values.
    case Text::wholeNumber: return std::to_string(wholePart(std::round(v)));
    case Text::division: return divisionText(u, false);
    case Text::divisionReversed: return divisionText(u, true);
    // The percentage is the control's position, not the pulse width. Near the top the real width
    // approaches 0.5, half a cycle, which is a square wave.
    case Text::pulseWidth: return u > 0.99f ? "SQUARE" : percentText(u);
    case Text::oscillatorWaveform: return std::string(named(v, kOscillatorWaveforms, "Sine"));
    case Text::lfoWaveform: return std::string(named(v, kLFOWaveforms, "Sine"));
    case Text::bitDepth: return std::string(named(v, kBitDepths, "Changed"));
    case Text::layerBalance:
        // The extra 0.01 makes up for `percentText` cutting fractions: u = 0.255 shows "L1 75% |
        // L2 25%", where 1 - u would give 74. The cap keeps layer 1 from reading 101% at u = 0.
        return "L1 " + percentText(std::min(1.01f - u, 1.0f)) + " | L2 " + percentText(u);
    case Text::sequencerDestination: return std::string(named(v, kSequencerDestinations, "Changed"));
    case Text::modwheelDestination: return std::string(modwheelDestinationName(v));
    case Text::lfoMode: return std::string(named(v, kLFOModes, "Free"));
    case Text::updated: return "Updated";
    case Text::emptyText: return {};
    }
    // Reached only by a `Text` value without a case above.
    return {};
}
