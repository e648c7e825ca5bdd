#pragma once

#include "platform/uikit/UIFont.hpp"

// The fonts the controls draw their texts with, by the names their artwork gives, with
// the project's fallbacks where fontconfig knows no such family. Any thread.
class ControlFonts {
public:
    // "AvenirNextCondensed-Regular", else DejaVu Sans Condensed, else the system font.
    static UIFont condensed(CGFloat size);
};
