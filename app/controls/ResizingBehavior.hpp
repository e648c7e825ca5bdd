#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <optional>

// How a drawing kit maps its design rectangle onto a target frame, with the raw values
// the kits' drawing entries take.
enum class ResizingBehavior : int { aspectFit = 0, aspectFill = 1, stretch = 2, center = 3 };

// The behaviour of a raw value; none for anything but 0 to 3.
std::optional<ResizingBehavior> resizingBehavior(int rawValue) noexcept;

// The rectangle, in the target's coordinates, that `rect` (the design rectangle) is
// drawn into to fill `target` by `behavior`: unchanged when `target` equals `rect` or
// is the zero rectangle, else scaled and centred in the standardised target.
CGRect apply(ResizingBehavior behavior, const CGRect& rect, const CGRect& target) noexcept;
