/*
 * Builds the shaker node and carries its kind and amplitude to the unit. The kind is kept in type_
 * and sent as its raw number, while the amplitude is read back through value(1). A trigger hands
 * both to the unit again, so the shake uses the node's current values.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShaker.hpp"

const AudioComponentDescription& VLShaker::ComponentDescription() {
    static const AudioComponentDescription description = instrumentComponentDescription("shak");
    return description;
}

std::shared_ptr<VLShaker> VLShaker::create(VLShakerType type, double amplitude) {
    const double raw = static_cast<double>(static_cast<std::uint8_t>(type));
    std::shared_ptr<VLShaker> node(new VLShaker({raw, amplitude}));
    node->type_ = type;
    // The unit is set only if it was attached; without one the node still holds its kind.
    if (node->instantiateGenerator({__FILE__, "init(type:amplitude:)", __LINE__})) {
        VLShakerAudioUnit& unit = *node->internalAU();
        unit.type = raw;
        unit.setParameterWithAddress(VLShakerParameters::type, static_cast<float>(raw));
        unit.amplitude = amplitude;
        unit.setParameterWithAddress(VLShakerParameters::amplitude, static_cast<float>(amplitude));
    }
    return node;
}

void VLShaker::setType(VLShakerType type) {
    if (type != type_) {
        const double raw = static_cast<double>(static_cast<std::uint8_t>(type));
        if (const auto& unit = internalAU()) {
            unit->type = raw;
            unit->setParameterWithAddress(VLShakerParameters::type, static_cast<float>(raw));
        }
        pushValue(VLShakerParameters::type, raw, false);
    }
    type_ = type;
}

void VLShaker::setAmplitude(double amplitude) {
    if (amplitude != value(1))
        if (const auto& p = parameter(1)) p->setValue(static_cast<AUValue>(amplitude));
    pushValue(1, amplitude, false);
}

void VLShaker::trigger(double amplitude) {
    // -1 keeps the stored amplitude; a new one is set first because value(1) is read below.
    if (amplitude != -1.0) setAmplitude(amplitude);
    if (const auto& unit = internalAU()) {
        // Started before the trigger because the kernel renders silence while stopped.
        unit->start();
        unit->triggerType(static_cast<std::uint8_t>(type_), static_cast<float>(value(1)));
    }
}
