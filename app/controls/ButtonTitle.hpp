#pragma once

class UIButton;

// The title look the application's buttons share. Main thread.
namespace buttontitle {

// One line, the font shrinking to fit the width, clipped.
void fitOneLine(UIButton& button);

} // namespace buttontitle
