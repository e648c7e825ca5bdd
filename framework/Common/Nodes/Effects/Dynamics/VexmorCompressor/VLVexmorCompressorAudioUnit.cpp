/*
 * Supplies the table of the unit's five parameters, whose row order matches the kernel's
 * addresses, 0 for ratio to 4 for vorsk, so a row moved here must move there too.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorAudioUnit.hpp"

std::array<VLOlderEffectParameter, 5> VLVexmorCompressorAudioUnit::parameterRows() const {
    using Unit = AudioUnitParameterUnit;
    return {{
        {"ratio", "Ratio to compress with, a value > 1 will compress", 1.0f, 20.0f, Unit::Hertz, 1.0f},
        {"threshold", "Threshold (in dB) 0 = max", -100.0f, 0.0f, Unit::Generic, 0.0f},
        {"attackDuration", "Attack duration", 0.1f, 500.0f, Unit::Seconds, 0.1f},
        {"releaseDuration", "Release duration", 0.1f, 500.0f, Unit::Seconds, 0.1f},
        {"vorsk", "Vorsk Amount", 0.1f, 20.0f, Unit::Generic, 0.1f},
    }};
}
