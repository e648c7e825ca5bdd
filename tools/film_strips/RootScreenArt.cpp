#include "FilmStripWriter.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"

#include <cmath>
#include <functional>
#include <iostream>
#include <numbers>
#include <utility>
#include <vector>

// The root screen's preset arrows, the sign they show while a preset loads and the record
// button's dot (drawn in the button's tint through its alpha), on 36 by 36 point canvases.
namespace {

constexpr CGSize kArrow{36, 36};
const UIColor kArrowColour(0.85, 0.85, 0.85, 1);

// A triangle pointing left (`direction` -1) or right (+1).
void paintArrow(CGContext& context, int direction) {
    const CGFloat tip = direction < 0 ? 10 : 26;
    const CGFloat back = direction < 0 ? 24 : 12;
    context.setFillColor(kArrowColour);
    context.beginPath();
    context.move({tip, 18});
    context.addLine({back, 8});
    context.addLine({back, 28});
    context.closePath();
    context.fillPath();
}

// Eight dots on a ring, fading round it.
void paintLoading(CGContext& context) {
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const CGFloat x = 18 + 10 * std::cos(angle);
        const CGFloat y = 18 + 10 * std::sin(angle);
        context.setFillColor(UIColor(0.85, 0.85, 0.85, 0.25 + 0.75 * i / 7.0));
        context.fillEllipse(CGRect(x - 2.5, y - 2.5, 5, 5));
    }
}

// A filled dot in the middle: the record button's icon.
void paintRecord(CGContext& context) {
    context.setFillColor(UIColor::white(1));
    context.fillEllipse(CGRect(9, 9, 18, 18));
}

} // namespace

bool filmstrips::writeRootScreenArt(const std::filesystem::path& folder) {
    const std::vector<std::pair<const char*, std::function<void(CGContext&)>>> pictures{
        {"left-arrow", [](CGContext& c) { paintArrow(c, -1); }},
        {"right-arrow", [](CGContext& c) { paintArrow(c, +1); }},
        {"loading", paintLoading},
        {"record", paintRecord},
    };
    for (const auto& [name, paint] : pictures) {
        const auto file = folder / (std::string(name) + ".png");
        const auto image = UIGraphicsImageRenderer(kArrow).image(paint);
        if (!image || !image->writePNG(file)) {
            std::cerr << "film_strips: cannot write " << file.string() << "\n";
            return false;
        }
    }
    return true;
}
