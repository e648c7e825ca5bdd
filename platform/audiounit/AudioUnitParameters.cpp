/*
 * Passes the C parameter calls on to the unit behind the handle, after refusing a null handle or a
 * record whose unit pointer is null. Scope, element, id and the output pointer go through
 * unchecked, so the unit's own methods must judge them and supply the status.
 */
#include "platform/audiounit/AudioUnitParameters.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"

OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               std::uint32_t inBufferOffsetInFrames) {
    if (inUnit == nullptr || inUnit->unit == nullptr) return AUStatus::paramErr;
    return inUnit->unit->setParameter(inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue) {
    if (inUnit == nullptr || inUnit->unit == nullptr) return AUStatus::paramErr;
    return inUnit->unit->getParameter(inID, inScope, inElement, outValue);
}
