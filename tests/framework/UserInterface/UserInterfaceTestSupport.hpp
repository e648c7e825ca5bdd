#pragma once

#include "support/SnapshotComparison.hpp"

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <filesystem>
#include <memory>
#include <string>

// Helpers of the user-interface kit's tests: snapshots against the references of
// tests/fixtures/userinterface and a headless window with a touch injector.
namespace ui_test {

// Pins the fonts before anything asks fontconfig for one.
inline const bool kFontsPinned = (testkit::pinTestFonts(), true);

inline std::filesystem::path fixturesDirectory() {
    testkit::pinTestFonts();
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "userinterface";
}

inline std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    return testkit::compareSnapshot(image, fixturesDirectory(), name);
}

// A headless window holding one view at its frame, with an injector for its touches.
struct Stage {
    explicit Stage(std::shared_ptr<UIView> view, CGRect windowFrame)
        : window(UIWindow::headless(windowFrame)), inject(window) {
        window->setBackgroundColor(UIColor(26 / 255.0, 26 / 255.0, 26 / 255.0));
        window->addSubview(std::move(view));
    }
    std::shared_ptr<UIWindow> window;
    UITestInjector inject;
};

} // namespace ui_test

#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/CGDisplayList.hpp"

#include <cmath>
#include <vector>

namespace ui_test {

// Sets the shared stylist's theme for one test and puts the previous one back.
class ThemeScope {
public:
    explicit ThemeScope(VLTheme theme) : saved_(VLStylist::sharedInstance().theme()) {
        VLStylist::sharedInstance().setTheme(theme);
    }
    ~ThemeScope() { VLStylist::sharedInstance().setTheme(saved_); }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;

private:
    VLTheme saved_;
};

// Runs the view's draw pass into its layer and returns what it drew.
inline const CGDisplayList& drawn(UIView& view) {
    view.layer().display();
    return view.layer().contents();
}

inline std::vector<const CGDisplayItem*> fills(const CGDisplayList& list) {
    return list.itemsOfKind(CGDisplayItem::Kind::fill);
}

inline std::vector<const CGDisplayItem*> strokes(const CGDisplayList& list) {
    return list.itemsOfKind(CGDisplayItem::Kind::stroke);
}

inline bool near(const CGRect& a, const CGRect& b, double tolerance = 1e-6) {
    return std::fabs(a.origin.x - b.origin.x) < tolerance && std::fabs(a.origin.y - b.origin.y) < tolerance &&
           std::fabs(a.size.width - b.size.width) < tolerance && std::fabs(a.size.height - b.size.height) < tolerance;
}

} // namespace ui_test
