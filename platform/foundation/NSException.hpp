#pragma once

#include "platform/foundation/Error.hpp"

#include <exception>
#include <optional>
#include <string>

// Names of the platform exceptions the stand-ins raise.
inline constexpr const char* NSGenericException = "NSGenericException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSRangeException = "NSRangeException";

// The platform's exception: a name, an optional reason and a user-info map.
// Stand-ins throw it only where the platform raises one; `VLTry` turns it into an
// error. Subclasses are caught as this type. Any thread.
class NSException : public std::exception {
public:
    NSException(std::string name, std::optional<std::string> reason, ErrorUserInfo userInfo = {});

    const std::string& name() const noexcept { return name_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    const ErrorUserInfo& userInfo() const noexcept { return userInfo_; }

    // The reason when there is one, otherwise the name.
    const std::string& description() const noexcept;

    const char* what() const noexcept override { return description().c_str(); }

private:
    std::string name_;
    std::optional<std::string> reason_;
    ErrorUserInfo userInfo_;
};
