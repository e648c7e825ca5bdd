/*
 * Compares a control's picture with its stored reference, finding the folder from this source's
 * own path: three parents up from tests/app/controls/ControlSnapshots.cpp is tests, and
 * fixtures/controls is added to that.
 */
#include "ControlSnapshots.hpp"

#include "support/SnapshotComparison.hpp"

#include <filesystem>

namespace {

// Pins the fonts before anything asks fontconfig for one.
const bool kFontsPinned = (testkit::pinTestFonts(), true);

} // namespace

std::string controls_test::compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    (void)kFontsPinned;
    const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "controls";
    return testkit::compareSnapshot(image, folder, name);
}
