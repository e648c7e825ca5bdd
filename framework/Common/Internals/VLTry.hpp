#pragma once

#include "framework/Common/Internals/VLIdentifiers.hpp"

#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSException.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Turning the platform's exceptions into errors.
//
// `VLTryOperation` runs a block and hands a platform exception (`NSException` or a
// subclass) to the catch block instead of letting it travel; other exceptions are
// not caught. `VLTry` runs an operation that returns nothing or a
// `std::expected<void, Error>`: the operation's own error comes back unchanged, and
// a platform exception becomes an error of `kVeloraErrorDomain` with code 0, the
// exception's description as localised description, its reason (when it has one)
// as failure reason and the exception itself under "exception".
// Both run synchronously on the calling thread; not on the render thread.

// The framework's error domain.
inline constexpr const char* kVeloraErrorDomain = VELORA_REVERSE_DOMAIN ".error";

// The user-info key of the caught exception.
inline constexpr const char* kVLTryExceptionKey = "exception";

// Runs `tryBlock`; a platform exception goes to `catchBlock` (when given) and the
// call returns normally.
void VLTryOperation(const std::function<void()>& tryBlock,
                    const std::function<void(const NSException&)>& catchBlock);

// The error `VLTry` makes from a platform exception.
Error VLErrorFromException(const NSException& exception);

template <class Operation>
std::expected<void, Error> VLTry(Operation&& operation) {
    std::optional<Error> slot;
    VLTryOperation(
        [&] {
            using Result = std::invoke_result_t<Operation&>;
            if constexpr (std::is_void_v<Result>) {
                operation();
            } else {
                static_assert(std::is_convertible_v<Result, std::expected<void, Error>>,
                              "VLTry takes an operation returning void or std::expected<void, Error>");
                std::expected<void, Error> result = operation();
                if (!result) slot = std::move(result.error());
            }
        },
        [&](const NSException& exception) { slot = VLErrorFromException(exception); });
    if (slot) return std::unexpected(std::move(*slot));
    return {};
}
