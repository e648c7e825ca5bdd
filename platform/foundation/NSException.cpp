/*
 * Stores the exception's parts and picks its text: the reason if present, even when empty, else
 * the name.
 */
#include "platform/foundation/NSException.hpp"

#include <utility>

NSException::NSException(std::string name, std::optional<std::string> reason, ErrorUserInfo userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {}

const std::string& NSException::description() const noexcept { return reason_ ? *reason_ : name_; }
