#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

#include <cstdint>

// The low-level parameter calls on a unit's handle, in the platform's C shape: parameters
// by numeric id in the global scope, element 0. Every call returns a status (0 on success;
// -50 without a unit, -10866 for another scope, -10877 for another element, -10878 for an
// unknown id), and a refused call leaves the value as it was. A unit with parameter values
// (AUParameterValues) takes the calls from any thread without locking, and its render
// reads the values as atomics; a unit that answers from its parameter tree takes them on
// the control thread.

// Sets a parameter; it applies at once (`inBufferOffsetInFrames` is not used).
OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               std::uint32_t inBufferOffsetInFrames);

// Reads a parameter into *outValue (untouched when refused; -50 when null).
OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue);
