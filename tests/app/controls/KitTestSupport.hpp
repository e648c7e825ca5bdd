#pragma once

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Helpers of the drawing kits' and controls' tests: recorded and rendered drawing with the pinned fonts,
// and snapshots against the references in tests/fixtures/controls.
namespace kit_test {

// What `draw` paints on a recording canvas with the context current.
CGDisplayList record(const std::function<void()>& draw);

// `draw` rendered into an image of `size` points with the context current.
std::shared_ptr<const UIImage> render(CGSize size, const std::function<void()>& draw);

// Compares with the reference "<name>.png" in tests/fixtures/controls; empty on success.
std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name);

// A headless window holding one view at its frame, with an injector for its touches.
struct Stage {
    Stage(std::shared_ptr<UIView> view, CGRect windowFrame);
    std::shared_ptr<UIWindow> window;
    UITouchSet held;  // the touches `beginTogether` put down
    UITestInjector inject;

    // Fingers landing on `view` together: one touch event that holds them all, in
    // order, at locations in the view.
    void beginTogether(UIView& view, const std::vector<CGPoint>& locations);
};

// Runs the view's draw pass into its layer and returns what it drew.
const CGDisplayList& drawn(UIView& view);

// The components of a colour that must be opaque and plain.
bool sameColor(const std::optional<UIColor>& color, double red, double green, double blue);

} // namespace kit_test
