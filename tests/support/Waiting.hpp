#pragma once

#include "platform/foundation/OSLog.hpp"

#include <chrono>
#include <functional>
#include <string_view>

// Waiting in tests for what other threads do: every wait is for a condition, bounded
// by a time only a hung test reaches, so a loaded machine slows a test down but never
// fails it.

namespace testkit {

// The bound of every wait for a condition.
inline constexpr std::chrono::seconds kHungTestTimeout{60};
inline constexpr double kHungTestSeconds = 60.0;

// Polls `condition` until it holds (true) or `timeout` has passed (false). Any thread.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kHungTestTimeout);

// Waits until `log` holds a message that contains `text` (true), or `timeout` has
// passed (false). Any thread; lines written meanwhile by other threads do not matter.
bool waitForLogLine(const platform::CapturedLog& log, std::string_view text,
                    std::chrono::milliseconds timeout = kHungTestTimeout);

} // namespace testkit
