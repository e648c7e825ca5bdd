/*
 * Tries the font families in order of preference, ending with one needing no name.
 */
#include "app/controls/ControlFonts.hpp"

UIFont ControlFonts::condensed(CGFloat size) {
    if (auto font = UIFont::named("AvenirNextCondensed-Regular", size)) return *font;
    if (auto font = UIFont::named("DejaVu Sans Condensed", size)) return *font;
    return UIFont::systemFont(size);
}
