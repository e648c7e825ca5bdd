#pragma once

#include "framework/Common/Internals/VLIdentifiers.hpp"

#include "platform/foundation/Error.hpp"

// The framework's own failures, each with a fixed description.
enum class VLError : int {
    VeloraNotRunning = 0,
    CouldNotOpenFile = 1,
    DeviceNotFound = 2,
    Unexplained = 3,
};

// The domain of errors made from `VLError` cases.
inline constexpr const char* kVLErrorDomain = VELORA_REVERSE_DOMAIN ".VLError";

// The fixed description of a case ("Velora is not currently running", ...). Any thread.
const char* errorDescription(VLError error) noexcept;

// The case as an error: domain kVLErrorDomain, the case's raw value as code, its
// description as localised description and no failure reason. Any thread.
Error makeError(VLError error);
