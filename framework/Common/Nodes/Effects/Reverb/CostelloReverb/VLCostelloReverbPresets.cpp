/*
 * Applies two fixed cutoff and feedback pairs through the node's setters, and logs the current
 * pair as preset source text.
 */
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cstdio>
#include <string>

namespace {

// Rounds to three decimals, so 0.98765 gives "0.988"; `snprintf` cuts text longer than 63
// characters instead of overrunning the buffer.
std::string threeDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.3f", value);
    return text;
}

} // namespace

void VLCostelloReverb::presetShortTailCostelloReverb() {
    setCutoffFrequency(3849.614);
    setFeedback(0.172);
}

void VLCostelloReverb::presetLowRingingLongTailCostelloReverb() {
    setCutoffFrequency(860.435);
    setFeedback(0.99);
}

void VLCostelloReverb::printCurrentValuesAsPreset() const {
    VLLog(std::string("public func presetSomeNewReverb() {"));
    VLLog(std::string("    cutoffFrequency = ") + threeDecimals(cutoffFrequency()));
    VLLog(std::string("    feedback = ") + threeDecimals(feedback()));
    VLLog(std::string("}\n"));
}
