#include "support/Waiting.hpp"

#include <string>
#include <thread>

namespace testkit {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool waitForLogLine(const platform::CapturedLog& log, std::string_view text, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            for (const auto& message : log.messages())
                if (message.find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

} // namespace testkit
