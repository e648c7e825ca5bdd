/*
 * Applies fixed settings to the Moog-ladder node and logs its current ones; the presets leave the
 * ramp duration alone.
 */
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"

#include <cstdio>
#include <string>

namespace {

// Rounds for the log, so 0.20649 gives `0.206`; `snprintf` bounds the text to the buffer.
std::string threeDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.03f", value);
    return text;
}

} // namespace

void VLMoogLadder::presetFogMoogLadder() {
    setCutoffFrequency(515.578);
    setResonance(0.206);
}

void VLMoogLadder::presetDullNoiseMoogLadder() {
    setCutoffFrequency(3088.157);
    setResonance(0.075);
}

// Logged values are rounded, so pasting them back may differ slightly from the live ones.
void VLMoogLadder::printCurrentValuesAsPreset() const {
    VLLog(std::string("public func presetSomeNewMoogLadderFilter() {"));
    VLLog("    cutoffFrequency = " + threeDecimals(cutoffFrequency()));
    VLLog("    resonance = " + threeDecimals(resonance()));
    VLLog("    ramp duration = " + threeDecimals(rampDuration()));
    VLLog(std::string("}\n"));
}
