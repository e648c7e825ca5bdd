/*
 * Keeps a local copy of the distortion unit's parameters and passes changes on to the unit.
 * Parameters 0 to 14 live in `values_` and are described by `kRows`; both are indexed by parameter
 * id, so their order must match the enum. The final mix goes through the unit-mix base instead.
 * The preset and the preset printer are built on the same setters and getters.
 */
#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cstdio>
#include <string>

namespace {

// Name and limits of one parameter in the caller's scale. With `percent` set, the unit receives a
// hundred times the stored value, so 0.82 is written as 82.
struct Row {
    const char* name;
    double lower, upper;
    bool percent;
};

// The position in this table is the parameter id. There is no row for id 15, the final mix.
constexpr Row kRows[15] = {
    {"delay", 0.1, 500, false},       {"decay", 0.1, 50, false},        {"delayMix", 0, 1, true},
    {"decimation", 0, 1, true},       {"rounding", 0, 1, true},         {"decimationMix", 0, 1, true},
    {"linearTerm", 0, 1, true},       {"squaredTerm", 0, 1, true},      {"cubicTerm", 0, 1, true},
    {"polynomialMix", 0, 1, true},    {"ringModFreq1", 0.5, 8000, false}, {"ringModFreq2", 0.5, 8000, false},
    {"ringModBalance", 0, 1, true},   {"ringModMix", 0, 1, true},       {"softClipGain", -80, 20, false},
};

// Formats one assignment with three decimals, so a delay of 475.776 becomes "    delay = 475.776".
std::string line(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", value);
    return std::string("    ") + name + " = " + text;
}

} // namespace

AudioComponentDescription VLDistortion::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("dist"));
}

VLDistortion::VLDistortion(const std::shared_ptr<VLNode>& input, double delay, double decay, double delayMix,
                           double decimation, double rounding, double decimationMix, double linearTerm,
                           double squaredTerm, double cubicTerm, double polynomialMix, double ringModFreq1,
                           double ringModFreq2, double ringModBalance, double ringModMix, double softClipGain,
                           double finalMix)
    : VLUnitMixWrapper(input, ComponentDescription(), 0.5, +VLDistortionParameter::finalMix, "finalMix", finalMix),
      values_{delay,      decay,       delayMix,  decimation,    rounding,     decimationMix,  linearTerm, squaredTerm,
              cubicTerm,  polynomialMix, ringModFreq1, ringModFreq2, ringModBalance, ringModMix, softClipGain} {
    // Applies the same percent scaling as `set`, but without the row's limits.
    for (AudioUnitParameterID id = 0; id < 15; ++id)
        au().setParameter(id, kRows[id].percent ? values_[id] * 100.0 : values_[id]);
    writeUnitMix();
}

// Takes ids 0 to 14 only, since the table and `values_` end there; `setFinalMix` has its own
// route.
void VLDistortion::set(VLDistortionParameter id, double value) {
    const Row& row = kRows[+id];
    au().setClamped(values_[+id], value, row.lower, row.upper, +id, row.name, row.percent);
}

void VLDistortion::presetInfiniteDistortionWall() {
    setDelay(475.776);
    setDecay(40.579);
    setDelayMix(0.82);
    setLinearTerm(0.76);
    setSquaredTerm(0.729);
    setCubicTerm(1.0);
    setPolynomialMix(0.5);
    setSoftClipGain(-8.441);
    setFinalMix(0.798);
}

void VLDistortion::printCurrentValuesAsPreset() const {
    using P = VLDistortionParameter;
    VLLog(std::string("public func presetSomeNewDistortion() {"));
    // Decimation and ring-modulator values are not logged. The final mix has no table row, so its
    // name is given here.
    for (P id : {P::delay, P::decay, P::delayMix, P::linearTerm, P::squaredTerm, P::cubicTerm, P::polynomialMix,
                 P::softClipGain, P::finalMix})
        VLLog(line(id == P::finalMix ? "finalMix" : kRows[+id].name, value(id)));
    VLLog(std::string("}\n"));
}
