/*
 * Draws the knob artwork offscreen and saves it as numbered PNG frames, one picture per knob
 * position. writeAll makes the folder, then steps the position from 0 to 1 and hands a paint
 * callback for each strip to writeImage, which renders it on the shared square canvas and saves
 * it. The first failure ends the run with false and leaves the files already written in place.
 */
#include "FilmStripWriter.hpp"

#include "app/controls/FlatKnobStyleKit.hpp"
#include "app/controls/KnobStyleKit2.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"

#include <functional>
#include <iostream>
#include <numbers>

namespace {

constexpr CGRect kFrame{0, 0, filmstrips::kFrameSize, filmstrips::kFrameSize};

bool writeImage(const std::filesystem::path& folder, const std::string& name,
                const std::function<void(CGContext&)>& paint) {
    const auto image = UIGraphicsImageRenderer(kFrame.size).image(paint);
    if (!image || !image->writePNG(folder / (name + ".png"))) {
        std::cerr << "film_strips: cannot write " << (folder / (name + ".png")).string() << "\n";
        return false;
    }
    return true;
}

// The angle, on screen, of a pointer at `position` (0 at eight o'clock, 1 at four).
CGFloat ringAngle(double position) {
    return (FlatKnobStyleKit::pointerDegrees(position) - 90) * std::numbers::pi / 180;
}

// A thin track around the knob and a lit arc from the start up to `position`.
void paintRing(CGContext& context, double position) {
    const CGPoint centre{kFrame.size.width / 2, kFrame.size.height / 2};
    // A 4-point line centred on radius 46 covers 44 to 48, so the ring stays 2 points inside the
    // 100-point frame.
    const CGFloat radius = kFrame.size.width / 2 - 4;
    context.setLineWidth(4);
    context.setStrokeColor(UIColor(0.25, 0.25, 0.27, 1));
    context.beginPath();
    context.addArc(centre, radius, ringAngle(0), ringAngle(1), true);
    context.strokePath();
    // At 0 the lit arc would start and end at the same angle, so the first frame shows the track
    // alone.
    if (position <= 0) return;
    context.setStrokeColor(UIColor(0.455, 0.624, 0.725, 1));
    context.beginPath();
    context.addArc(centre, radius, ringAngle(0), ringAngle(position), true);
    context.strokePath();
}

} // namespace

bool filmstrips::writeAll(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "film_strips: cannot make " << folder.string() << ": " << ec.message() << "\n";
        return false;
    }
    for (int n = 0; n < kFrames; ++n) {
        // Dividing by kFrames - 1 lets the last frame reach exactly 1: n = 50 gives 0.5 and n =
        // 100 gives 1.
        const double position = static_cast<double>(n) / (kFrames - 1);
        if (!writeImage(folder, "knob_" + std::to_string(n), [&](CGContext&) {
                KnobStyleKit2::drawFMKnob(kFrame, ResizingBehavior::aspectFit, position);
            }))
            return false;
        if (!writeImage(folder, "knob_medium_scale_linear_" + std::to_string(n + 1),
                        [&](CGContext& context) { paintRing(context, position); }))
            return false;
        if (!writeImage(folder, "knob02_" + std::to_string(n + 1), [&](CGContext&) {
                FlatKnobStyleKit::drawFlatKnob(kFrame, ResizingBehavior::aspectFit, position);
            }))
            return false;
    }
    return writeImage(folder, "knobBackground", [](CGContext& context) {
        context.setFillColor(UIColor(0.1, 0.1, 0.11, 1));
        context.fillEllipse(CGRect(2, 2, kFrame.size.width - 4, kFrame.size.height - 4));
    });
}
