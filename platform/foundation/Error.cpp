/*
 * Stores a failure as domain, code and a map of typed values, and derives its texts from that map
 * on request. The factories fill the map under the platform's keys; the accessors look the same
 * keys up and treat a value of the wrong type like a missing one. `description` joins everything
 * into one line for logs and streams.
 */
#include "platform/foundation/Error.hpp"

#include "platform/foundation/NSException.hpp"
#include "platform/foundation/TextDescription.hpp"

#include <utility>
#include <ostream>

Error::Error(std::string domain_, std::int64_t code_, ErrorUserInfo userInfo_)
    : domain(std::move(domain_)), code(code_), userInfo(std::move(userInfo_)) {}

Error Error::withDescription(std::string domain, std::int64_t code, std::string description,
                             std::optional<std::string> failureReason) {
    ErrorUserInfo info;
    info[NSLocalizedDescriptionKey] = std::move(description);
    if (failureReason) info[NSLocalizedFailureReasonErrorKey] = std::move(*failureReason);
    return Error(std::move(domain), code, std::move(info));
}

Error Error::withStatus(OSStatus status, std::optional<std::string> description) {
    ErrorUserInfo info;
    if (description) info[NSLocalizedDescriptionKey] = std::move(*description);
    return Error(NSOSStatusErrorDomain, status, std::move(info));
}

const std::string* Error::stringValue(const std::string& key) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return nullptr;
    // `get_if` gives null for another type. The pointer refers into `userInfo`, so it is valid
    // only while that entry exists.
    return std::get_if<std::string>(&it->second);
}

std::shared_ptr<const NSException> Error::exceptionValue(const std::string& key) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return nullptr;
    auto p = std::get_if<std::shared_ptr<const NSException>>(&it->second);
    return p ? *p : nullptr;
}

std::string Error::localizedDescription() const {
    if (auto text = stringValue(NSLocalizedDescriptionKey)) return *text;
    // Domain "Demo" with code 7 ends in "(Demo error 7.)".
    return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::optional<std::string> Error::localizedFailureReason() const {
    if (auto text = stringValue(NSLocalizedFailureReasonErrorKey)) return *text;
    return std::nullopt;
}

std::optional<std::string> Error::localizedRecoverySuggestion() const {
    if (auto text = stringValue(NSLocalizedRecoverySuggestionErrorKey)) return *text;
    return std::nullopt;
}

std::shared_ptr<const Error> Error::underlyingError() const {
    auto it = userInfo.find(NSUnderlyingErrorKey);
    if (it == userInfo.end()) return nullptr;
    auto p = std::get_if<std::shared_ptr<const Error>>(&it->second);
    return p ? *p : nullptr;
}

namespace {

std::string describeValue(const ErrorUserInfoValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // Text is returned as it is; the other types go through the platform's general
            // description.
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else {
                return platform::describe(v);
            }
        },
        value);
}

} // namespace

std::string Error::description() const {
    // `withStatus(-50)` without a description gives the generic sentence in the quotes and no
    // UserInfo part, as its map is empty.
    std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" +
                       localizedDescription() + "\"";
    if (!userInfo.empty()) {
        text += " UserInfo={";
        bool first = true;
        // The map iterates in key order, so equal keys are listed in the same order each time. A
        // stored description appears twice: in the quotes and in this list.
        for (const auto& [key, value] : userInfo) {
            if (!first) text += ", ";
            first = false;
            text += key + "=" + describeValue(value);
        }
        text += "}";
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, const Error& value) { return stream << value.description(); }
