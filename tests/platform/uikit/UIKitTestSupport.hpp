#pragma once

#include "platform/uikit/UIImage.hpp"

#include <filesystem>
#include <memory>
#include <string>

// Helpers of the view layer's tests: pinned fonts, snapshots against PNG references
// and driving the main run loop until a window has drawn.
namespace uikit_test {

// The folder of the committed references (tests/fixtures/uikit).
std::filesystem::path fixturesDirectory();

// Where failing snapshots leave their actual and difference images, in the build tree.
std::filesystem::path snapshotOutputDirectory();

// Compares `image` with the reference "<name>.png": passes when at most `tolerance` of
// the pixels differ by more than a small anti-aliasing margin. With
// VELORA_UPDATE_SNAPSHOTS=1 it rewrites the reference instead. A failure (or a missing
// reference) leaves "<name>.actual.png" and "<name>.diff.png" under
// <build>/tests/snapshots and returns a message; success returns an empty string.
std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name,
                            double tolerance = 0.005);

} // namespace uikit_test
