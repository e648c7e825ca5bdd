#pragma once

#include "platform/uikit/CGGeometry.hpp"

class UIButton;

// The look the application's buttons share. Main thread.
namespace buttontitle {

// One line, the font shrinking to fit the width, clipped.
void fitOneLine(UIButton& button);

// Clipped to its rounded bounds with a border of width 1 and a fitted one-line title.
void styleBordered(UIButton& button, CGFloat cornerRadius);

} // namespace buttontitle
