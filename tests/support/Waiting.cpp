#include "support/Waiting.hpp"

#include <string>
#include <thread>

namespace testkit {

namespace {

// A sanitizer build runs everything several times slower (a program's start through JACK
// takes most of a minute under ThreadSanitizer), so the bounds, which only a hung test should
// reach, stretch with it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif

} // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout * kSlowdown;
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
