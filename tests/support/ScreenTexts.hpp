#pragma once

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <memory>
#include <string>
#include <vector>

// Checks of the texts a window shows, as a person looking at it sees them.
namespace testkit {

// The smallest contrast a text keeps against what lies beneath it.
constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours by their relative luminance (1 to 21).
double contrastRatio(const UIColor::RGBA& a, const UIColor::RGBA& b);

// Every fault of the texts a person sees in `window` drawn as `picture` (its snapshot): a
// label whose text does not fit its box (or is squeezed to no box at all), a label holding a
// character no face of the font set draws (it shows as a missing-glyph box), a button title
// not standing where its alignment puts it (measured on the picture's pixels), a display's
// text (a label that is no button title, and the texts text fields and segmented controls
// draw themselves: a value or placeholder, the segments' titles) whose colour stands out from
// the colour around it by less than kReadableContrast, and a text a view other than a label
// draws itself (a kit-drawn control's: the keyboard's key names) that the rectangle it is laid
// out in, a clip of the drawing or the view's own edge cuts, or an ellipsis shortens. Texts
// that are hidden, clipped away, cut by the window's edge or under a view drawn later that
// hides or dims them are not checked. Each fault reads "<text>" at (x y w h): what is wrong.
// Main thread.
std::vector<std::string> textFaults(UIWindow& window, const UIImage& picture);

// The views below `root` that reach past the window's edge, each described in a line; views
// hidden, hidden under a view drawn later, or whose part past the edge a clipping ancestor
// (a scroll view scrolled along) cuts off, are left out, and so are the views below `leftOut`
// (an area that tests of its own check).
std::vector<std::string> outsideFaults(UIWindow& window, const UIView& root, const UIView* leftOut = nullptr);

// The outside faults, and the labels, buttons and image views below `root` that overlap one
// another (neither containing the other; a label by its text, not its box), each described in
// a line; views hidden, or hidden under a view drawn later, are left out, and so are a button
// that shows nothing (no title, no image: a touch area over other views), image views stacked
// at one frame in one parent (the layers of one picture) and the views below `leftOut`.
std::vector<std::string> placementFaults(UIWindow& window, const UIView& root, const UIView* leftOut = nullptr);

// The placement faults of the views below `root` measured against `area` (in the window's
// coordinates) instead of the window: the space a screen gives a panel. A view past the area's
// edge is a fault even where an ancestor of `root` (the screen's clipping container) hides it.
std::vector<std::string> placementFaults(UIWindow& window, const UIView& root, const CGRect& area);

// The faults joined one a line, for a test's message.
std::string faultList(const std::vector<std::string>& faults);

} // namespace testkit
