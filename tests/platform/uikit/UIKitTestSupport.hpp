#pragma once

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIView.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// A view that records the phases of the touches it receives: "began", "moved", "ended", "cancelled".
class PhaseLog : public UIView {
public:
    std::vector<std::string> calls;
    void touchesBegan(const UITouchSet&, const UIEvent*) override { calls.push_back("began"); }
    void touchesMoved(const UITouchSet&, const UIEvent*) override { calls.push_back("moved"); }
    void touchesEnded(const UITouchSet&, const UIEvent*) override { calls.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEvent*) override { calls.push_back("cancelled"); }
};

} // namespace uikit_test
