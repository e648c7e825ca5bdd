/*
 * Describes the six guitar processor parameters: identifier, display name, range, unit and
 * default.
 */
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessorAudioUnit.hpp"

std::array<VLOlderEffectParameter, 6> VLBrontalGuitarProcessorAudioUnit::parameterRows() const {
    constexpr auto generic = AudioUnitParameterUnit::Generic;
    // Row order is the kernel's address order. Ranges and defaults repeat those in the kernel's
    // constructor and must be kept equal to them.
    return {{
        {"preGain", "Pregain", 0.0f, 10.0f, generic, 5.0f},
        {"postGain", "Postgain", 0.0f, 1.0f, generic, 0.7f},
        {"lowGain", "Low frequencies.", -1.0f, 1.0f, generic, 0.0f},
        {"midGain", "Middle frequencies.", -1.0f, 1.0f, generic, 0.0f},
        {"highGain", "High frequencies.", -1.0f, 1.0f, generic, 0.0f},
        {"distortion", "Distortion Amount", 1.0f, 20.0f, generic, 1.0f},
    }};
}
