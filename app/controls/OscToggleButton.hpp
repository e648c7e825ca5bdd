#pragma once

#include "app/controls/SynthUIButton.hpp"

// A flat toggle with its own pair of colours, following `value` as its base does.
// Main thread.
class OscToggleButton : public SynthUIButton {
public:
    void setSelected(bool selected) override;
};
