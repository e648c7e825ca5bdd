#pragma once

#include <optional>

// The root screen's panels, with their raw values.
enum class ChildView : int { mainView = 0, presetsView = 1, moreView = 2, fxView = 3, seqView = 4, aboutView = 5 };

// The panel of a raw value 0 to 5; none for any other value. Pure.
constexpr std::optional<ChildView> childViewFromRawValue(int rawValue) noexcept {
    if (rawValue < 0 || rawValue > 5) return std::nullopt;
    return static_cast<ChildView>(rawValue);
}
