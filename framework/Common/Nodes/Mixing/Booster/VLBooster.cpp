/*
 * Creates the booster node and turns its gain, decibel and ramp-type settings into parameter
 * writes on the unit.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cmath>

const AudioComponentDescription& VLBooster::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("bstr");
    return description;
}

std::shared_ptr<VLBooster> VLBooster::create(const std::shared_ptr<VLOutput>& input, double gain) {
    std::shared_ptr<VLBooster> node(new VLBooster(gain));
    // On failure the node is still returned, not null, but the unit setup below is skipped.
    if (!node->instantiate(input)) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    auto& unit = *node->internalAU();
    // Ramp duration and type are not in the parameter tree, so they are sent by address.
    unit.setParameterImmediatelyWithAddress(Row::rampDuration,
                                            static_cast<float>(node->rampDuration()));
    unit.rampType = static_cast<int>(node->rampType_);
    unit.setParameterWithAddress(Row::rampType, static_cast<float>(unit.rampType));
    return node;
}

void VLBooster::setGain(double value) {
    // Compared with the last common gain, not with either side, and before gain_ is overwritten.
    const bool changed = value != gain_;
    pushValue(Row::leftGain, value, changed);
    pushValue(Row::rightGain, value, changed);
    gain_ = value;
}

// A gain of 2 gives about 6.02 dB; a gain of 0 gives minus infinity.
double VLBooster::dB() const { return 20.0 * std::log10(gain_); }

void VLBooster::setDB(double value) { setGain(std::pow(10.0, value / 20.0)); }

void VLBooster::setRampType(VLSettings::RampType type) {
    if (auto& unit = internalAU()) {
        unit->rampType = static_cast<int>(type);
        unit->setParameterWithAddress(Row::rampType, static_cast<float>(static_cast<int>(type)));
    }
    rampType_ = type;
}
