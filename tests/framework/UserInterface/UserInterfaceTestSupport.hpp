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
        window->addSubview(std::move(view));
    }
    std::shared_ptr<UIWindow> window;
    UITestInjector inject;
};

} // namespace ui_test
