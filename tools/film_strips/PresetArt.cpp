/*
 * Draws small icons and animation frames in code and saves each as a PNG through writePicture.
 * writePresetArt runs the whole list: the fox frames come from paintStride and paintRoll with a
 * phase taken from the frame number, the icons from star or from inline lambdas, and
 * writeSocialArt adds the badges at the end. One ok flag links the calls, so once a picture fails
 * the later ones are skipped and the caller gets false. The paint code uses fixed coordinates that
 * suit the canvas size passed beside it, so the two have to change together.
 */
#include "FilmStripWriter.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"

#include <cmath>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>

// The preset browser's pictures: the fox's running, rolling and walking frames, the
// favourite stars, the copy, rename and share icons and the check-mark and warning symbols;
// and the artist screen's profile badges.
namespace {

const UIColor kFur(0.9, 0.48, 0.18, 1);
const UIColor kCream(0.98, 0.93, 0.84, 1);
const UIColor kDark(0.15, 0.11, 0.09, 1);
const UIColor kIcon(0.85, 0.87, 0.9, 1);
const UIColor kStar(0.98, 0.78, 0.22, 1);

// A fox on a 96 by 64 canvas facing left; `phase` 0...1 swings the legs through a stride,
// `stretch` lengthens the body as the fox runs.
void paintStride(CGContext& c, double phase, double swing, double stretch) {
    // The sine runs 0, 1, 0, -1 over a stride, so the legs swing out and back smoothly and phase 1
    // meets phase 0.
    const double a = std::sin(phase * 2 * std::numbers::pi);
    c.setLineWidth(4);
    c.setLineCap(CGLineCap::round);
    c.setStrokeColor(kDark);
    // With stretch 1 the hip is at 66 and the shoulder at 30. The tail then ends at 66 + 30 = 96,
    // the canvas edge, so a larger stretch would cut it off.
    const CGFloat hip = 62 + 4 * stretch, shoulder = 34 - 4 * stretch;
    // The signs make the legs move in diagonal pairs: the first front leg goes with the second
    // hind leg. In the run at a = 1, the foot of the leg at x 30 lands at 42 and that of the leg
    // at 36 lands at 24.
    for (auto [x, sign] : {std::pair{shoulder, 1.0}, {shoulder + 6, -1.0}, {hip, -1.0}, {hip + 6, 1.0}}) {
        c.beginPath();
        c.move(CGPoint(x, 40));
        c.addLine(CGPoint(x + swing * a * sign, 58));
        c.strokePath();
    }
    // Tail, body, head and ear.
    c.setFillColor(kFur);
    c.fillEllipse(CGRect(hip, 22 - 3 * a, 30, 12));
    c.setFillColor(kCream);
    c.fillEllipse(CGRect(hip + 22, 24 - 3 * a, 8, 8));
    c.setFillColor(kFur);
    c.fillEllipse(CGRect(shoulder - 4, 24, hip - shoulder + 16, 20));
    c.fillEllipse(CGRect(shoulder - 22, 16, 24, 18));
    c.beginPath();
    c.move(CGPoint(shoulder - 14, 18));
    c.addLine(CGPoint(shoulder - 10, 6));
    c.addLine(CGPoint(shoulder - 4, 18));
    c.closePath();
    c.fillPath();
    c.setFillColor(kCream);
    c.fillEllipse(CGRect(shoulder - 26, 26, 10, 7));
    c.setFillColor(kDark);
    c.fillEllipse(CGRect(shoulder - 28, 27, 4, 4));
    c.fillEllipse(CGRect(shoulder - 14, 21, 3, 3));
}

// The fox curled into a ball, turned by `turn` of a full circle.
void paintRoll(CGContext& c, double turn) {
    c.translateBy(48, 34);
    // Rotating after the move turns the ball about its own centre at (48, 34). Neither step is
    // undone, so nothing drawn afterwards in this context can use plain canvas coordinates.
    c.rotate(turn * 2 * std::numbers::pi);
    c.setFillColor(kFur);
    c.fillEllipse(CGRect(-22, -22, 44, 44));
    c.setFillColor(kCream);
    c.fillEllipse(CGRect(4, -18, 14, 14));
    c.setFillColor(kDark);
    c.fillEllipse(CGRect(-6, -10, 4, 4));
    c.setStrokeColor(kDark);
    c.setLineWidth(3);
    c.beginPath();
    c.addArc(CGPoint(0, 0), 14, 0.3, 2.4, false);
    c.strokePath();
}

void star(CGContext& c, bool filled) {
    c.beginPath();
    // Ten corners, 36 degrees apart, alternate between radius 12 and 5.5, starting straight up: i
    // = 0 gives (14, 3) and i = 1 about (17.2, 10.6).
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 5.5 : 12;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const CGPoint p(14 + r * std::cos(angle), 15 + r * std::sin(angle));
        i ? c.addLine(p) : c.move(p);
    }
    c.closePath();
    if (filled) {
        c.setFillColor(kStar);
        c.fillPath();
    } else {
        c.setStrokeColor(kIcon);
        c.setLineWidth(2);
        c.strokePath();
    }
}

// A rounded square filling the 64-point badge of a social profile.
void badge(CGContext& c, const UIColor& colour) {
    CGPath body;
    body.addRoundedRect(CGRect(2, 2, 60, 60), UIRectCornerAllCorners, CGSize{14, 14});
    // The badge colour stays set as the fill, so a caller has to set white before it fills its
    // sign.
    c.setFillColor(colour);
    c.beginPath();
    c.addPath(body);
    c.fillPath();
}

// The artist screen's four profile badges, each the colour and sign of its service.
bool writeSocialArt(const std::filesystem::path& folder) {
    const UIColor white(1, 1, 1, 1);
    using filmstrips::writePicture;
    bool ok = writePicture(folder, "social_youtube", {64, 64}, [&](CGContext& c) {
        badge(c, UIColor(0.87, 0.16, 0.13, 1));
        c.setFillColor(white);
        c.beginPath();
        c.move(CGPoint(25, 20));
        c.addLine(CGPoint(45, 32));
        c.addLine(CGPoint(25, 44));
        c.closePath();
        c.fillPath();
    });
    ok = ok && writePicture(folder, "social_instagram", {64, 64}, [&](CGContext& c) {
        badge(c, UIColor(0.76, 0.21, 0.55, 1));
        CGPath frame;
        frame.addRoundedRect(CGRect(14, 14, 36, 36), UIRectCornerAllCorners, CGSize{10, 10});
        c.setStrokeColor(white);
        c.setLineWidth(4);
        c.beginPath();
        c.addPath(frame);
        c.strokePath();
        c.strokeEllipse(CGRect(24, 24, 16, 16));
        c.setFillColor(white);
        c.fillEllipse(CGRect(40, 18, 5, 5));
    });
    ok = ok && writePicture(folder, "social_twitter", {64, 64}, [&](CGContext& c) {
        badge(c, UIColor(0.11, 0.63, 0.95, 1));
        c.setFillColor(white);
        c.fillEllipse(CGRect(18, 24, 26, 20)); // the body
        c.fillEllipse(CGRect(34, 16, 14, 14)); // the head
        c.beginPath();                         // the beak
        c.move(CGPoint(46, 19));
        c.addLine(CGPoint(54, 21));
        c.addLine(CGPoint(47, 26));
        c.closePath();
        c.fillPath();
    });
    ok = ok && writePicture(folder, "social_tiktok", {64, 64}, [&](CGContext& c) {
        badge(c, UIColor(0.07, 0.07, 0.08, 1));
        c.setFillColor(white);
        c.fill(CGRect(32, 14, 6, 28));         // the note's stem
        c.fillEllipse(CGRect(20, 34, 16, 16)); // its head
        c.fill(CGRect(36, 14, 10, 6));         // its flag
    });
    return ok;
}

} // namespace

namespace filmstrips {

bool writePresetArt(const std::filesystem::path& folder) {
    bool ok = true;
    for (int i = 0; i < 8; ++i) {
        // Dividing by the frame count leaves the last frame at 7/8, so phase 1, the same pose as
        // phase 0, gets no frame of its own and the loop runs on evenly. The 8.0 keeps the
        // fraction; an integer division would give 0 for every frame.
        ok = ok && writePicture(folder, "foxRun_" + std::to_string(i), {96, 64}, [i](CGContext& c) { paintStride(c, i / 8.0, 12, 1); });
        ok = ok && writePicture(folder, "foxRoll_" + std::to_string(i), {96, 64}, [i](CGContext& c) { paintRoll(c, i / 8.0); });
    }
    // The walk takes half the run's swing and no stretch, spread over 12 frames instead of 8, so
    // each step between frames is smaller.
    for (int i = 0; i < 12; ++i)
        ok = ok && writePicture(folder, "foxWalk_" + std::to_string(i), {96, 64}, [i](CGContext& c) { paintStride(c, i / 12.0, 6, 0); });
    ok = ok && writePicture(folder, "vl_fav", {28, 28}, [](CGContext& c) { star(c, false); });
    ok = ok && writePicture(folder, "vl_favfilled", {28, 28}, [](CGContext& c) { star(c, true); });
    ok = ok && writePicture(folder, "vl_copy", {28, 28}, [](CGContext& c) {
        c.setStrokeColor(kIcon);
        c.setLineWidth(2);
        // Both sheets are outlines only, so the corner of one stays visible through the other.
        c.stroke(CGRect(4, 8, 14, 16));
        c.stroke(CGRect(10, 3, 14, 16));
    });
    // A pencil for renaming, a box with an arrow out of it for sharing.
    ok = ok && writePicture(folder, "vl_rename", {28, 28}, [](CGContext& c) {
        c.setStrokeColor(kIcon);
        c.setLineWidth(2);
        c.beginPath();
        c.move(CGPoint(6, 22));
        c.addLine(CGPoint(8, 16));
        c.addLine(CGPoint(19, 5));
        c.addLine(CGPoint(23, 9));
        c.addLine(CGPoint(12, 20));
        c.closePath();
        c.strokePath();
        c.beginPath();
        c.move(CGPoint(4, 25));
        c.addLine(CGPoint(24, 25));
        c.strokePath();
    });
    ok = ok && writePicture(folder, "vl_share", {28, 28}, [](CGContext& c) {
        c.setStrokeColor(kIcon);
        c.setLineWidth(2);
        c.beginPath();
        // The box is left open between x 10 and 18, so the arrow's shaft at x 14 comes out through
        // the gap.
        c.move(CGPoint(10, 11));
        c.addLine(CGPoint(6, 11));
        c.addLine(CGPoint(6, 25));
        c.addLine(CGPoint(22, 25));
        c.addLine(CGPoint(22, 11));
        c.addLine(CGPoint(18, 11));
        c.strokePath();
        c.beginPath();
        c.move(CGPoint(14, 18));
        c.addLine(CGPoint(14, 3));
        // A second move starts a separate piece of the same path, so one stroke draws both the
        // shaft and the head.
        c.move(CGPoint(9, 8));
        c.addLine(CGPoint(14, 3));
        c.addLine(CGPoint(19, 8));
        c.strokePath();
    });
    ok = ok && writePicture(folder, "checkmark.circle", {28, 28}, [](CGContext& c) {
        c.setStrokeColor(kIcon);
        c.setLineWidth(2);
        // With a 2-point line the circle reaches from 1 to 27, inside the 28-point canvas.
        c.strokeEllipse(CGRect(2, 2, 24, 24));
        c.beginPath();
        c.move(CGPoint(8, 14));
        c.addLine(CGPoint(12.5, 19));
        c.addLine(CGPoint(20, 9));
        c.strokePath();
    });
    ok = ok && writePicture(folder, "exclamationmark.triangle.fill", {28, 28}, [](CGContext& c) {
        c.setFillColor(kStar);
        c.beginPath();
        c.move(CGPoint(14, 2));
        c.addLine(CGPoint(27, 25));
        c.addLine(CGPoint(1, 25));
        c.closePath();
        c.fillPath();
        c.setFillColor(kDark);
        // The bar and the dot are both 3 wide from x 12.5, which centres them under the triangle's
        // tip at x 14.
        c.fill(CGRect(12.5, 9, 3, 9));
        c.fill(CGRect(12.5, 20, 3, 3));
    });
    ok = ok && writeSocialArt(folder);
    return ok;
}

} // namespace filmstrips
