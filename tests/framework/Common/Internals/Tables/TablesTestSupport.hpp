#pragma once

#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tablestest {

// True when one captured log message contains `text`.
inline bool logged(const platform::CapturedLog& log, std::string_view text) {
    const std::vector<std::string> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// How many captured log messages contain `text`.
inline int loggedCount(const platform::CapturedLog& log, std::string_view text) {
    const std::vector<std::string> messages = log.messages();
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

} // namespace tablestest
