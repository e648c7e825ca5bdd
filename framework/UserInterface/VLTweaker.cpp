/*
 * Puts a nudger beside the coarse and fine steppers and the slider, all four built from one value
 * and range. Dragging a stepper or the slider also moves the nudger's resting point through
 * `stableValueSet`, while the nudger's own movement goes through `follow` and leaves that point
 * alone.
 */
#include "framework/UserInterface/VLTweaker.hpp"

void VLTweaker::initWithFrame(const CGRect& frame) {
    VLCoarseFineSlider::initWithFrame(frame);
    setName("Tweaker");
}

bool VLTweaker::initWithCoder(const NSCoder& coder) {
    if (!VLCoarseFineSlider::initWithCoder(coder)) return false;
    setName("Tweaker");
    return true;
}

void VLTweaker::buildSubviews() {
    const CGRect f = frame();
    const double v = currentValue(), lo = minimum(), hi = maximum();
    coarseStepper_ = VLStepper::create("Coarse", v, lo, hi, 0.01, f, false, [](double) {});
    fineStepper_ = VLStepper::create("Fine", v, lo, hi, 0.001, f, false, [](double) {});
    nudger_ = VLNudger::create("Nudge", v, lo, hi, 0.0666, f, false, [](double) {});
    slider_ = VLSlider::create("", v, {lo, hi}, 1, "", VLStylist::sharedInstance().nextColor(), f, [](double) {});
    for (VLStepper* control : {coarseStepper_.get(), fineStepper_.get(), static_cast<VLStepper*>(nudger_.get())})
        prepareStepper(*control);
    makeLabelsAndRow(0.15, 0.7);

    // The nudger's callback holds the tweaker weakly: the tweaker owns the nudger and the nudger
    // its callback, so a strong pointer would close a cycle and neither would be freed.
    const std::weak_ptr<VLTweaker> weak = std::static_pointer_cast<VLTweaker>(weakSelf().lock());
    wireFollowers();
    // The nudger moves the value and the slider only; the steppers and its own stable
    // value stay.
    nudger_->setLinear(false);
    nudger_->setCallback([weak](double x) {
        if (auto self = weak.lock()) self->follow(x, nullptr, nullptr, self->slider_.get());
    });

    applyFonts();
    nudger_->setLabelFont(buttonLabelFont());
    nudger_->setButtonFont(buttonFont());
    nudger_->setButtonBorderWidth(buttonBorderWidth());

    addSubcontrols({coarseStepper_, fineStepper_, nudger_});
}

void VLTweaker::stableValueSet(double value) { nudger_->setStable(value); }

void VLTweaker::setStable(double value) {
    // There is no nudger until `buildSubviews` has run; before that the value reaches only the
    // base.
    if (nudger_) nudger_->setStable(value);
    VLCoarseFineSlider::setStable(value);
}
