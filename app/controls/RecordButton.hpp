#pragma once

#include "app/controls/SynthUIButton.hpp"

#include <memory>

class CABasicAnimation;

// The record button: a flat toggle whose icon pulses while it is selected, tinted warm
// when selected and dark otherwise, on a dark background in both states. Main thread.
class RecordButton : public SynthUIButton {
public:
    RecordButton();

    // The one opacity pulse the button owns; copies of it run on the icon's layer.
    const std::shared_ptr<CABasicAnimation>& pulseAnimation() const noexcept { return pulseAnimation_; }

    // Selected: the pulse is added to the icon's layer under no key (selected twice in a
    // row, it runs twice, as the platform's layer keeps every unkeyed animation) and the
    // warm tint is set. Deselected: the icon's animations are removed and the dark tint
    // set. Without an icon only the tint changes.
    void setSelected(bool selected) override;

private:
    std::shared_ptr<CABasicAnimation> pulseAnimation_;
};
