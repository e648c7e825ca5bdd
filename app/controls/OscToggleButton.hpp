#pragma once

#include "app/controls/SynthUIButton.hpp"

// A flat toggle with its own pair of colours, following `value` as its base does.
// Main thread.
class OscToggleButton : public SynthUIButton {
public:
    OscToggleButton()
        : SynthUIButton("OscToggleButton", {UIColor(60 / 255.0, 60 / 255.0, 65 / 255.0, 1),
                                            UIColor(45 / 255.0, 45 / 255.0, 45 / 255.0, 1)}) {}
};
