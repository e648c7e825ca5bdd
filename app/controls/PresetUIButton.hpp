#pragma once

#include "app/controls/SynthUIButton.hpp"

// An action button of the preset screens and pop-ups: a touch leaves `value` as it is
// and reports it; the background is light grey whatever the selected state. Main thread.
class PresetUIButton : public SynthUIButton {
public:
    void setSelected(bool selected) override;

protected:
    void touched() override {}
};
