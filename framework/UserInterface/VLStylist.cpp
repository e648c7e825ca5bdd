/*
 * Fills the colour tables for each theme and hands out accent colours by a counter that all users
 * of the shared instance advance together.
 */
#include "framework/UserInterface/VLStylist.hpp"

namespace {

UIColor rgb255(int red, int green, int blue) { return UIColor(red / 255.0, green / 255.0, blue / 255.0); }

std::vector<UIColor> accentColors() {
    return {rgb255(165, 26, 216), rgb255(238, 66, 102), rgb255(244, 96, 54), rgb255(36, 110, 185),
            rgb255(14, 173, 105)};
}

} // namespace

// Each map needs an entry for every theme, because at() throws for a missing key.
VLStylist::VLStylist()
    : bgColors_{{VLTheme::basic, UIColor::white(1)}, {VLTheme::midnight, rgb255(26, 26, 26)}},
      fontColors_{{VLTheme::basic, UIColor::white(0)}, {VLTheme::midnight, UIColor::white(1)}},
      colorCycle_{{VLTheme::basic, accentColors()}, {VLTheme::midnight, accentColors()}} {}

VLStylist& VLStylist::sharedInstance() {
    static VLStylist stylist;
    return stylist;
}

UIColor VLStylist::nextColor() {
    const std::vector<UIColor>& cycle = colorCycle_.at(theme_);
    // With five colours, a counter of 4 becomes 5, reaches the size and returns to 0.
    ++counter_;
    if (counter_ >= static_cast<int>(cycle.size())) counter_ = 0;
    return cycle[static_cast<std::size_t>(counter_)];
}
