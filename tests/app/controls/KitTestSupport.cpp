/*
 * Gives tests three ways to look at drawing: as a recorded display list, as a rendered image, or
 * as a view staged in a headless window. Recording and rendering make a context current around a
 * callback, while `drawn` runs a view's own draw pass. Images then go to the snapshot comparison.
 */
#include "KitTestSupport.hpp"

#include "support/SnapshotComparison.hpp"

#include "platform/uikit/UITouch.hpp"

#include <cmath>

namespace kit_test {

namespace {

// Pins the fonts before anything asks fontconfig for one.
const bool kFontsPinned = (testkit::pinTestFonts(), true);

} // namespace

CGDisplayList record(const std::function<void()>& draw) {
    (void)kFontsPinned;
    CGRecordingCanvas canvas;
    CGContext context(canvas);
    {
        // The inner block takes the context off the stack again before the recording is taken.
        UIGraphicsContextScope scope(context);
        draw();
    }
    return canvas.takeDisplayList();
}

std::shared_ptr<const UIImage> render(CGSize size, const std::function<void()>& draw) {
    (void)kFontsPinned;
    return UIGraphicsImageRenderer(size).image([&](CGContext&) { draw(); });
}

std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    // Three parents up from this source file is the tests folder, so the references are found from
    // any working directory.
    const std::filesystem::path fixtures =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "controls";
    return testkit::compareSnapshot(image, fixtures, name);
}

Stage::Stage(std::shared_ptr<UIView> view, CGRect windowFrame)
    : window(((void)kFontsPinned, UIWindow::headless(windowFrame))), inject(window) {
    window->setBackgroundColor(UIColor(26 / 255.0, 26 / 255.0, 26 / 255.0));
    window->addSubview(std::move(view));
}

// Calls the view's handler directly with one event, as the touches must arrive together. Locations
// are converted to window coordinates first, and `held` keeps the touches alive after the call.
// The view must be owned by a shared pointer.
void Stage::beginTogether(UIView& view, const std::vector<CGPoint>& locations) {
    UITouchSet touches;
    for (CGPoint p : locations) {
        auto touch = std::make_shared<UITouch>();
        touch->begin(window, view.shared_from_this(), view.convert(p, nullptr), 0, 1);
        touches.push_back(touch);
    }
    held.insert(held.end(), touches.begin(), touches.end());
    const UIEvent event(touches, 0);
    view.touchesBegan(touches, &event);
}

const CGDisplayList& drawn(UIView& view) {
    view.layer().display();
    return view.layer().contents();
}

bool sameColor(const std::optional<UIColor>& color, double red, double green, double blue) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!color || !color->getRed(r, g, b, a)) return false;
    return std::fabs(r - red) < 1e-6 && std::fabs(g - green) < 1e-6 && std::fabs(b - blue) < 1e-6 && a == 1;
}

} // namespace kit_test
