/*
 * Prepares a step label for tempo: construction sets range, sensitivity and resting value, and
 * decoding adds the border.
 */
#include "app/controls/TempoLabel.hpp"

TempoLabel::TempoLabel() {
    // Qualified because this class deletes its own setValueRange, which hides the inherited one.
    StepLabel::setValueRange(kTempoRange);
    setKnobSensitivity(0.001);
    setOldValue(120);
}

bool TempoLabel::initWithCoder(const NSCoder& coder) {
    if (!StepLabel::initWithCoder(coder)) return false;
    layer().setBorderWidth(2);
    layer().setBorderColor(UIColor::black());
    layer().setCornerRadius(4);
    return true;
}
