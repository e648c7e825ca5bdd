/*
 * Builds the platform parameter that stands for one catalogue entry; the constructor hands over to
 * makeAUParameter, which can be called again to replace it.
 */
#include "app/presets/InstrumentParameter.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/core/VLParameterFactory.hpp"

InstrumentParameter::InstrumentParameter(BaseParameter baseParameter, float value) : baseParameter(baseParameter) {
    makeAUParameter(value);
}

void InstrumentParameter::makeAUParameter(float value) {
    // Layer sounds carry whole ids, hence the wide indexed range; the others run from 0 to 1.
    const bool isSound = baseParameter == BaseParameter::layer1Sound || baseParameter == BaseParameter::layer2Sound;
    param = VLParameterFactory::parameterWithIdentifier(
        identifier(), std::string(displayName(baseParameter)), static_cast<AUParameterAddress>(rawValue(baseParameter)),
        0.0f, isSound ? 10000.0f : 1.0f, isSound ? AudioUnitParameterUnit::Indexed : AudioUnitParameterUnit::Generic,
        kAudioUnitParameterOptionsDefault);
    param->setValue(value);
}
