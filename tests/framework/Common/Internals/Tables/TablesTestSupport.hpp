#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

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

// Each entry of `actual` within `tolerance` of `expected`, the sizes equal; failures name `what` and the entry.
inline void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                       const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", entry " << i;
    }
}

// Each value of `table` within `tolerance` of `expected`, the counts equal; failures name `what` and the index.
inline void expectValues(const VLTable& table, const std::vector<float>& expected, float tolerance,
                         const std::string& what) {
    ASSERT_EQ(table.count(), static_cast<int>(expected.size())) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(table.content()[i], expected[i], tolerance) << what << ", index " << i;
    }
}

} // namespace tablestest
