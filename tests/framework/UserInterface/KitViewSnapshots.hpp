#pragma once

#include "UserInterfaceTestSupport.hpp"

// Snapshots of the keyboard, plot, demonstration and loader views against the
// references of tests/fixtures/kitviews.
namespace ui_test {

inline std::string compareKitSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    return testkit::compareSnapshot(image, fixturesDirectory().parent_path() / "kitviews", name);
}

} // namespace ui_test
