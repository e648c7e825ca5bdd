/*
 * Pulses the icon while the button is selected. One animation object is made with the button,
 * given its settings at each selection and added to the icon's layer; deselecting clears that
 * layer.
 */
#include "app/controls/RecordButton.hpp"

#include "platform/uikit/CABasicAnimation.hpp"
#include "platform/uikit/UIImageView.hpp"

#include <limits>

RecordButton::RecordButton() : pulseAnimation_(CABasicAnimation::animation("opacity")) {}

void RecordButton::setSelected(bool selected) {
    SynthUIButton::setSelected(selected);
    setBackgroundColor(UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 1));
    const auto& icon = imageView();
    if (selected) {
        // One second down to a tenth of full opacity and, autoreversed, one second back: a
        // two-second cycle.
        pulseAnimation_->setDuration(1.0);
        pulseAnimation_->setFromValue(1.0);
        pulseAnimation_->setToValue(0.1);
        pulseAnimation_->setTimingFunction(CAMediaTimingFunctionName::easeInEaseOut);
        pulseAnimation_->setAutoreverses(true);
        pulseAnimation_->setRepeatCount(std::numeric_limits<float>::max());
        if (icon) icon->layer().addAnimation(pulseAnimation_);
        setTintColor(UIColor(172 / 255.0, 98 / 255.0, 82 / 255.0, 1));
    } else {
        // The pulse was added without a key, so it cannot be removed by name; this clears every
        // animation on the layer.
        if (icon) icon->layer().removeAllAnimations();
        setTintColor(UIColor(102 / 255.0, 53 / 255.0, 42 / 255.0, 1));
    }
    // The icon is drawn in the tint.
    if (icon) icon->setNeedsDisplay();
}
