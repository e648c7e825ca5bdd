#pragma once

#include "platform/foundation/OSStatus.hpp"

#include <iosfwd>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class NSException;
struct Error;

// Keys of an error's user info that the platform defines.
inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* NSLocalizedRecoverySuggestionErrorKey = "NSLocalizedRecoverySuggestion";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";

// The error domain of platform status codes (`OSStatus`).
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";

// One value of an error's user info: text, a number, a flag, another error or an exception.
using ErrorUserInfoValue = std::variant<std::string, std::int64_t, double, bool,
                                        std::shared_ptr<const Error>, std::shared_ptr<const NSException>>;

// An error's user info, by key.
using ErrorUserInfo = std::map<std::string, ErrorUserInfoValue>;

// A failure report: a domain, a code within the domain and a user-info map with the
// localised description, the failure reason and the underlying error.
// Throwing calls return `std::expected<T, Error>`. Immutable by convention; any thread.
struct Error {
    std::string domain;
    std::int64_t code = 0;
    ErrorUserInfo userInfo;

    Error() = default;
    Error(std::string domain, std::int64_t code, ErrorUserInfo userInfo = {});

    // An error with the given localised description (and failure reason, when given).
    static Error withDescription(std::string domain, std::int64_t code, std::string description,
                                 std::optional<std::string> failureReason = std::nullopt);

    // An error of `NSOSStatusErrorDomain` for a status code; the description is optional.
    static Error withStatus(OSStatus status, std::optional<std::string> description = std::nullopt);

    // The user-info description, or a generic sentence naming domain and code.
    std::string localizedDescription() const;

    // The user-info failure reason, when present.
    std::optional<std::string> localizedFailureReason() const;

    // The user-info recovery suggestion, when present.
    std::optional<std::string> localizedRecoverySuggestion() const;

    // The error stored under `NSUnderlyingErrorKey`, or null.
    std::shared_ptr<const Error> underlyingError() const;

    // A text value of the user info, or null when the key is missing or holds another type.
    const std::string* stringValue(const std::string& key) const;

    // The exception stored under `key`, or null.
    std::shared_ptr<const NSException> exceptionValue(const std::string& key) const;

    // The full description: domain, code, description and the user-info keys,
    // e.g. `Error Domain=NSOSStatusErrorDomain Code=-50 "..." UserInfo={...}`.
    std::string description() const;

    // Equal when domain, code and user info are equal (errors and exceptions inside
    // the user info compare by identity).
    bool operator==(const Error&) const = default;
};

// Writes the description (test failure messages and streams).
std::ostream& operator<<(std::ostream& stream, const Error& value);
