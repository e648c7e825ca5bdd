/*
 * Carries slot values and program texts between a unit and its kernel, converting between the
 * unit's doubles and the kernel's floats and logging what the kernel does not accept.
 */
#pragma once

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/Operations/VLOperationDSPKernel.hpp"

#include <string>
#include <vector>

// The slot and program steps both operation units share. Control thread.
namespace operation_units {

inline std::vector<double> parameters(const VLOperationDSPKernel& kernel) {
    const auto values = kernel.parameters();
    return {values.begin(), values.end()};
}

inline void setParameters(VLOperationDSPKernel& kernel, const std::vector<double>& values) {
    // With 16 values this logs 2 as ignored, and the loop below stops after 14.
    if (values.size() > VLOperationDSPKernel::kSlotCount)
        VLLog("Only the first 14 parameter values are used; ignoring", values.size() - VLOperationDSPKernel::kSlotCount,
              "more");
    std::vector<float> slots;
    for (std::size_t i = 0; i < values.size() && i < VLOperationDSPKernel::kSlotCount; ++i)
        slots.push_back(static_cast<float>(values[i]));
    kernel.setParameters(slots);
}

inline void setSporth(VLOperationDSPKernel& kernel, const std::string& text) {
    // An empty error string means the text compiled, so the log is written for a failure alone.
    if (const std::string error = kernel.setSporth(text); !error.empty())
        VLLog("The program does not compile, keeping the previous one:", error);
}

} // namespace operation_units
