#pragma once

#include "platform/uikit/UIColor.hpp"

#include <optional>

// The colour with red, green and blue each moved by `percent` of full scale, capped
// at 1 and not clamped below 0; alpha unchanged. None for a colour without red, green
// and blue components (a pattern). Any thread.
std::optional<UIColor> brightnessAdjusted(const UIColor& color, CGFloat percent);
