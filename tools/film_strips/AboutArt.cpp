#include "FilmStripWriter.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <functional>
#include <iostream>

// The pictures of the pop-ups and the about screens: the fox walking, running, rolling and
// settling down, the two keyboard looks and the artist's four portraits.
namespace {

const UIColor kFur(0.87, 0.45, 0.16, 1);
const UIColor kCream(0.98, 0.93, 0.84, 1);
const UIColor kDark(0.16, 0.12, 0.1, 1);

void polygon(CGContext& context, std::initializer_list<CGPoint> points, const UIColor& colour) {
    context.setFillColor(colour);
    context.beginPath();
    bool first = true;
    for (const auto& p : points) {
        if (first)
            context.move(p);
        else
            context.addLine(p);
        first = false;
    }
    context.closePath();
    context.fillPath();
}

// A fox seen from the side on a 120 by 80 canvas; `sit` 0 stands, 1 sits with the tail curled
// round its feet; `stride` swings the legs (-1 to 1) for the walking and running frames.
void paintFox(CGContext& context, double sit, double stride = 0) {
    const CGFloat drop = 18 * sit;
    const CGFloat swing = 10 * stride;
    context.setLineWidth(5);
    context.setLineCap(CGLineCap::round);
    context.setStrokeColor(kDark);
    // Legs: the hind ones fold as the fox sits; pairs swing against each other in a stride.
    int leg = 0;
    for (CGFloat x : {44.0, 52.0}) {
        context.beginPath();
        context.move(CGPoint(x, 50 + drop));
        context.addLine(CGPoint(x - 6 * sit + (leg++ % 2 ? swing : -swing), 72));
        context.strokePath();
    }
    for (CGFloat x : {78.0, 86.0}) {
        context.beginPath();
        context.move(CGPoint(x, 50 + drop / 3));
        context.addLine(CGPoint(x + (leg++ % 2 ? -swing : swing), 72));
        context.strokePath();
    }
    // Tail, curling forward as the fox sits.
    context.setFillColor(kFur);
    context.beginPath();
    context.move(CGPoint(40, 44 + drop));
    context.addCurve(CGPoint(8 + 40 * sit, 58 + 12 * sit), CGPoint(20, 30 + drop), CGPoint(6, 44 + 14 * sit));
    context.addCurve(CGPoint(40, 54 + drop), CGPoint(20 + 30 * sit, 70), CGPoint(30, 60 + drop));
    context.closePath();
    context.fillPath();
    context.setFillColor(kCream);
    context.fillEllipse(CGRect(6 + 40 * sit, 52 + 12 * sit, 9, 9));
    // Body, tilting up at the front as the hindquarters go down.
    polygon(context, {CGPoint(38, 38 + drop), CGPoint(90, 34 - 4 * sit), CGPoint(92, 54), CGPoint(40, 56 + drop)}, kFur);
    polygon(context, {CGPoint(60, 50 + drop / 2), CGPoint(90, 48), CGPoint(90, 55), CGPoint(58, 56 + drop / 2)}, kCream);
    // Head with ears and snout.
    const CGFloat lift = 6 * sit;
    context.setFillColor(kFur);
    context.fillEllipse(CGRect(84, 18 - lift, 24, 22));
    polygon(context, {CGPoint(86, 24 - lift), CGPoint(88, 6 - lift), CGPoint(96, 20 - lift)}, kFur);
    polygon(context, {CGPoint(96, 20 - lift), CGPoint(102, 4 - lift), CGPoint(106, 22 - lift)}, kFur);
    polygon(context, {CGPoint(104, 26 - lift), CGPoint(118, 32 - lift), CGPoint(104, 36 - lift)}, kCream);
    context.setFillColor(kDark);
    context.fillEllipse(CGRect(115, 30 - lift, 4, 4));
    context.fillEllipse(CGRect(99, 25 - lift, 3, 3));
}

// A two-octave keyboard picture, light or dark.
void paintKeyboard(CGContext& context, CGSize size, bool dark) {
    const int whites = 14;
    const CGFloat width = size.width / whites;
    context.setFillColor(UIColor(0.07, 0.07, 0.07, 1));
    context.fill(CGRect(0, 0, size.width, size.height));
    const UIColor white = dark ? UIColor(0.25, 0.25, 0.27, 1) : UIColor(0.96, 0.96, 0.94, 1);
    const UIColor black = dark ? UIColor(0.05, 0.05, 0.05, 1) : UIColor(0.12, 0.12, 0.12, 1);
    for (int i = 0; i < whites; ++i) {
        context.setFillColor(white);
        context.fill(CGRect(i * width + 1, 1, width - 2, size.height - 2));
    }
    constexpr std::array<bool, 7> hasBlack{true, true, false, true, true, true, false};
    for (int i = 0; i < whites - 1; ++i) {
        if (!hasBlack[static_cast<std::size_t>(i % 7)]) continue;
        context.setFillColor(black);
        context.fill(CGRect((i + 1) * width - width * 0.3, 1, width * 0.6, size.height * 0.6));
    }
}

// An abstract head-and-shoulders portrait on a coloured ground.
void paintPortrait(CGContext& context, CGSize size, const UIColor& ground, const UIColor& shirt) {
    context.setFillColor(ground);
    context.fill(CGRect(0, 0, size.width, size.height));
    context.setFillColor(shirt);
    context.fillEllipse(CGRect(size.width * 0.15, size.height * 0.62, size.width * 0.7, size.height * 0.6));
    context.setFillColor(UIColor(0.93, 0.76, 0.62, 1));
    context.fillEllipse(CGRect(size.width * 0.32, size.height * 0.2, size.width * 0.36, size.height * 0.44));
    context.setFillColor(kDark);
    context.fillEllipse(CGRect(size.width * 0.3, size.height * 0.14, size.width * 0.4, size.height * 0.18));
}

} // namespace

bool filmstrips::writePicture(const std::filesystem::path& folder, const std::string& name, CGSize size,
                              const std::function<void(CGContext&)>& paint) {
    const auto image = UIGraphicsImageRenderer(size).image(paint);
    if (!image || !image->writePNG(folder / (name + ".png"))) {
        std::cerr << "film_strips: cannot write " << (folder / (name + ".png")).string() << "\n";
        return false;
    }
    return true;
}

bool filmstrips::writeAboutArt(const std::filesystem::path& folder) {
    constexpr CGSize kFox{120, 80};
    // The walking, running and rolling frames come with the preset browser's art.
    for (int n = 0; n <= 10; ++n) {
        if (!filmstrips::writePicture(folder, "foxStop_" + std::to_string(n), kFox,
                          [&](CGContext& context) { paintFox(context, n / 10.0); }))
            return false;
    }
    constexpr CGSize kKeys{280, 90};
    if (!filmstrips::writePicture(folder, "mockup_whitekeys", kKeys, [&](CGContext& c) { paintKeyboard(c, kKeys, false); }) ||
        !filmstrips::writePicture(folder, "mockup_blackkeys", kKeys, [&](CGContext& c) { paintKeyboard(c, kKeys, true); }))
        return false;
    constexpr CGSize kPortrait{240, 240};
    const std::array<std::pair<UIColor, UIColor>, 4> looks{{
        {UIColor(0.2, 0.3, 0.5, 1), UIColor(0.85, 0.3, 0.2, 1)},
        {UIColor(0.5, 0.2, 0.4, 1), UIColor(0.2, 0.6, 0.5, 1)},
        {UIColor(0.15, 0.45, 0.3, 1), UIColor(0.9, 0.8, 0.3, 1)},
        {UIColor(0.55, 0.35, 0.15, 1), UIColor(0.25, 0.25, 0.6, 1)},
    }};
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (!filmstrips::writePicture(folder, "aboutMe" + std::to_string(i + 1), kPortrait, [&](CGContext& c) {
                paintPortrait(c, kPortrait, looks[i].first, looks[i].second);
            }))
            return false;
    }
    return true;
}
