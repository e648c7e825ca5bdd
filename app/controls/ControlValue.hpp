#pragma once

#include <functional>
#include <string>

// What the on/off controls share: their callback type, the finite-value rule for
// numbers set from code, and the flip of a touch. Main thread.
namespace controlvalue {

using Callback = std::function<void(double)>;

// A callback that does nothing, the start of every control's callback.
inline Callback none() {
    return [](double) {};
}

// True for a finite number; otherwise logs that `owner` refused it for `property` and
// the caller keeps its state.
bool accepts(double value, const char* owner, const char* property);

// Logs that `owner` refused `what`; the caller keeps its state.
void refused(const char* owner, const std::string& what);

// The value after a touch: 0 when it was exactly 1, else 1.
constexpr double toggled(double value) noexcept {
    return value == 1 ? 0 : 1;
}

} // namespace controlvalue
