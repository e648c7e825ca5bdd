#pragma once

#include "platform/foundation/Error.hpp"
#include "platform/soundpipe/sp_denormals.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Helpers shared by the engine's source files.
namespace platform::engine {

constexpr std::int64_t kErrorInvalidState = -10867; // wrong mode or not started
constexpr std::int64_t kErrorParameter = -50;       // bad argument
constexpr std::int64_t kErrorDevice = -10851;       // device cannot be opened
constexpr std::int64_t kErrorResources = -10875;    // a node refused its resources
constexpr std::size_t kChannelAlignment = 16;       // floats: 64 bytes

// An engine error: a status code with a description. Any thread but the render thread.
inline Error engineError(std::int64_t code, std::string description) {
    return Error::withStatus(static_cast<OSStatus>(code), std::move(description));
}

// The host clock in nanoseconds. Any thread.
inline std::uint64_t hostTimeNow() noexcept {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Flushes denormal numbers to zero while a cycle renders, so decaying tails cannot stall the
// render thread; the caller's mode is restored afterwards.
using DenormalGuard = platform::soundpipe::ScopedFlushToZero;

} // namespace platform::engine
