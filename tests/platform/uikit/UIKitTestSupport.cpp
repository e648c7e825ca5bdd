/*
 * Ties the shared snapshot helpers to this folder, pinning the fonts during static initialization.
 */
#include "UIKitTestSupport.hpp"

#include "support/SnapshotComparison.hpp"

namespace uikit_test {

namespace {

// Pins the fonts before anything asks fontconfig for one.
const bool kFontsPinned = (testkit::pinTestFonts(), true);

} // namespace

std::filesystem::path snapshotOutputDirectory() { return testkit::snapshotOutputDirectory(); }

std::filesystem::path fixturesDirectory() {
    (void)kFontsPinned;
    // The first parent_path drops the file name and the next two climb to tests, so moving this
    // file to another depth breaks the path.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "uikit";
}

std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name, double tolerance) {
    return testkit::compareSnapshot(image, fixturesDirectory(), name, tolerance);
}

} // namespace uikit_test
