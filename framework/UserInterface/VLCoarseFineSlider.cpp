/*
 * Keeps one number in step across a slider, two steppers and a text label. A move in a sub-control
 * arrives through the closures set in `wireFollowers`, and `follow` passes it outward, stores it
 * and copies it to the other sub-controls. Values set from code travel the other way, through
 * `reset`, the range setters and the increment setters. The sub-controls exist only after
 * `buildSubviews`, so the setters test for null and otherwise leave the new value in a field for
 * the build to pick up. Layout writes the stored range and value into the slider again.
 */
#include "framework/UserInterface/VLCoarseFineSlider.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSStringFormat.hpp"

#include <cmath>

void VLCoarseFineSlider::logValue(double value) { VLLog("Course fine slider:", value); }

void VLCoarseFineSlider::initWithFrame(const CGRect& frame) {
    // The base call comes first because `buildSubviews` reads `frame()`.
    UIView::initWithFrame(frame);
    buildSubviews();
}

bool VLCoarseFineSlider::initWithCoder(const NSCoder& coder) {
    // A failed decode returns before the build, so the sub-controls stay null and
    // `arrangeSubviews` returns early.
    if (!UIView::initWithCoder(coder)) return false;
    buildSubviews();
    return true;
}

bool VLCoarseFineSlider::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    double number = 0;
    if (key == "name") return vlkit::archivedText(value, name_);
    if (key == "stringFormat") return vlkit::archivedText(value, stringFormat_);
    if (key == "buttonBorderWidth") return platform::archivedNumber(value, buttonBorderWidth_);
    if (key == "minimum") return platform::archivedNumber(value, number) && setMinimum(number);
    if (key == "maximum") return platform::archivedNumber(value, number) && setMaximum(number);
    if (key == "coarseIncrement") return platform::archivedNumber(value, coarseIncrement_);
    if (key == "fineIncrement") return platform::archivedNumber(value, fineIncrement_);
    // Written straight to the field, so no label refresh is queued during decoding; the build
    // hands the value to the sub-controls.
    if (key == "currentValue") return platform::archivedNumber(value, currentValue_);
    return UIView::setArchivedValue(key, value);
}

std::weak_ptr<VLCoarseFineSlider> VLCoarseFineSlider::weakSelf() {
    // The control must already be owned by a `shared_ptr` when this runs. Otherwise the lock
    // yields null and closures made from the result do nothing.
    return std::static_pointer_cast<VLCoarseFineSlider>(weak_from_this().lock());
}

VLCoarseFineSlider::Action VLCoarseFineSlider::forwardBegan() {
    // The closure looks up `touchBeganCallback_` when it fires, so an action set after the build
    // takes effect without rewiring. The stored action must not be empty, since calling an empty
    // `std::function` throws.
    return [weak = weakSelf()] {
        if (auto self = weak.lock()) self->touchBeganCallback_();
    };
}

VLCoarseFineSlider::Action VLCoarseFineSlider::forwardEnded() {
    return [weak = weakSelf()] {
        if (auto self = weak.lock()) self->touchEndedCallback_();
    };
}

void VLCoarseFineSlider::follow(double value, VLStepper* stepper, VLStepper* otherStepper, VLSlider* slider) {
    // The callback runs before the value is stored, so code inside it that reads `currentValue()`
    // still sees the previous number.
    callback_(value);
    setCurrentValue(value);
    if (stepper) stepper->setCurrentValue(value);
    if (otherStepper) otherStepper->setCurrentValue(value);
    if (slider) slider->setValue(value);
}

void VLCoarseFineSlider::wireFollowers() {
    // The sub-controls keep these closures and the control owns the sub-controls, so a strong
    // capture would form a cycle and neither would be freed.
    const auto weak = weakSelf();
    // Each closure hands `follow` only the other parts, as the moved one already has the value.
    // When the coarse stepper reports 2, the callback receives 2, `currentValue_` becomes 2, the
    // fine stepper and slider are set to 2, and `stableValueSet(2)` comes last.
    coarseStepper_->setCallback([weak](double v) {
        if (auto self = weak.lock()) {
            self->follow(v, self->fineStepper_.get(), nullptr, self->slider_.get());
            self->stableValueSet(v);
        }
    });
    fineStepper_->setCallback([weak](double v) {
        if (auto self = weak.lock()) {
            self->follow(v, self->coarseStepper_.get(), nullptr, self->slider_.get());
            self->stableValueSet(v);
        }
    });
    slider_->setCallback([weak](double v) {
        if (auto self = weak.lock()) {
            self->follow(v, self->coarseStepper_.get(), self->fineStepper_.get(), nullptr);
            self->stableValueSet(v);
        }
    });
}

void VLCoarseFineSlider::buildSubviews() {
    const CGRect f = frame();
    coarseStepper_ = VLStepper::create("Coarse", currentValue_, minimum_, maximum_, coarseIncrement_, f, false,
                                       [](double) {});
    fineStepper_ =
        VLStepper::create("Fine", currentValue_, minimum_, maximum_, fineIncrement_, f, false, [](double) {});
    slider_ = VLSlider::create("", currentValue_, {minimum_, maximum_}, 1, "",
                               VLStylist::sharedInstance().nextColor(), f, [](double) {});
    // Wiring dereferences both steppers and the slider, so it has to follow their creation. It
    // replaces the empty callbacks they were made with.
    wireFollowers();
    prepareStepper(*coarseStepper_);
    prepareStepper(*fineStepper_);
    // With the shares 0.25 and 0.5, a frame 200 high gives labels 50 high and a row 100 high.
    // These frames are provisional; `arrangeSubviews` sets the final ones.
    makeLabelsAndRow(labelPercent_, buttonPercent_);
    applyFonts();
    addSubcontrols({coarseStepper_, fineStepper_});
}

void VLCoarseFineSlider::prepareStepper(VLStepper& stepper) {
    stepper.setTouchBeganCallback(forwardBegan());
    stepper.setTouchEndedCallback(forwardEnded());
    stepper.setBackgroundColor(UIColor::clear());
    stepper.setShowsValue(false);
    stepper.setButtonBorderWidth(buttonBorderWidth_);
}

void VLCoarseFineSlider::makeLabelsAndRow(CGFloat labelShare, CGFloat rowShare) {
    const CGRect f = frame();
    slider_->setTouchBeganCallback(forwardBegan());
    slider_->setTouchEndedCallback(forwardEnded());
    valueLabel_ = UIView::create<UILabel>(CGRect(f.origin.x, f.origin.y, f.size.width, f.size.height * labelShare));
    nameLabel_ = UIView::create<UILabel>(CGRect(f.origin.x, f.origin.y, f.size.width, f.size.height * labelShare));
    buttons_ = UIView::create<UIStackView>(CGRect(f.origin.x, f.origin.y, f.size.width, f.size.height * rowShare));
}

void VLCoarseFineSlider::addSubcontrols(std::initializer_list<std::shared_ptr<UIView>> row) {
    addSubview(nameLabel_);
    addSubview(valueLabel_);
    addSubview(slider_);
    addSubview(buttons_);
    // These views go into the stack, not directly into the control, so the stack decides their
    // frames.
    for (const auto& view : row) buttons_->addArrangedSubview(view);
}

void VLCoarseFineSlider::applyFonts() {
    for (const auto& stepper : {coarseStepper_, fineStepper_}) {
        // A subclass may build without one of the steppers, and fonts can be applied before the
        // build.
        if (!stepper) continue;
        stepper->setLabelFont(buttonLabelFont_);
        stepper->setButtonFont(buttonFont_);
    }
    // An unset title or value font leaves the label's present font in place, whereas the steppers
    // are handed the optional itself.
    if (nameLabel_ && titleFont_) nameLabel_->setFont(*titleFont_);
    if (valueLabel_ && valueFont_) valueLabel_->setFont(*valueFont_);
}

void VLCoarseFineSlider::setCurrentValue(double value) {
    currentValue_ = value;
    // The queued refresh holds the control until it has run.
    auto self = std::static_pointer_cast<VLCoarseFineSlider>(shared_from_this());
    // The text is formatted when the block runs, not when it is queued. Setting 1 and then 1.5
    // before the queue gets its turn prints "1.500" twice with the default format.
    DispatchQueue::main()->async([self] {
        if (self->valueLabel_) self->valueLabel_->setText(stringWithFormat(self->stringFormat_, self->currentValue_));
    });
}

void VLCoarseFineSlider::reset(double value) {
    setStable(value);
    setCurrentValue(value);
    if (slider_) slider_->setValue(value);
}

void VLCoarseFineSlider::setStable(double value) {
    if (coarseStepper_) coarseStepper_->setCurrentValue(value);
    if (fineStepper_) fineStepper_->setCurrentValue(value);
}

bool VLCoarseFineSlider::rangeIsFormed(double minimum, double maximum) const {
    // The finiteness test is needed beside the comparison: minus infinity <= 2 holds, so the
    // comparison alone would let it through. Equal ends are accepted.
    if (std::isfinite(minimum) && std::isfinite(maximum) && minimum <= maximum) return true;
    VLLog("VLCoarseFineSlider: the range", minimum, "...", maximum, "is not formed; kept", minimum_, "...", maximum_);
    return false;
}

bool VLCoarseFineSlider::setMinimum(double minimum) { return applyRange(minimum, maximum_); }

bool VLCoarseFineSlider::setMaximum(double maximum) { return applyRange(minimum_, maximum); }

bool VLCoarseFineSlider::applyRange(double minimum, double maximum) {
    // Checked before anything is written, so a refusal leaves the fields and the sub-controls on
    // the same old range.
    if (!rangeIsFormed(minimum, maximum)) return false;
    minimum_ = minimum;
    maximum_ = maximum;
    if (slider_) slider_->setRange({minimum_, maximum_});
    for (const auto& stepper : {coarseStepper_, fineStepper_}) {
        if (!stepper) continue;
        stepper->setMinimum(minimum_);
        stepper->setMaximum(maximum_);
    }
    return true;
}

void VLCoarseFineSlider::setCoarseIncrement(double increment) {
    // Stored even when there is no stepper yet, so that the build can use it.
    coarseIncrement_ = increment;
    if (coarseStepper_) coarseStepper_->setIncrement(increment);
}

void VLCoarseFineSlider::setFineIncrement(double increment) {
    fineIncrement_ = increment;
    if (fineStepper_) fineStepper_->setIncrement(increment);
}

void VLCoarseFineSlider::arrangeSubviews(const CGRect& r) {
    if (!nameLabel_ || !valueLabel_ || !slider_ || !buttons_) return;
    const CGFloat b = buttonBorderWidth_;
    // Both labels share one strip at full width, shifted by the border width in opposite
    // directions. With a width of 200 and a border of 3, the title starts at 3 and the value ends
    // at 197.
    nameLabel_->setFrame(CGRect(r.origin.x + b, r.origin.y, r.size.width, r.size.height * 0.25));
    nameLabel_->setText(name_);
    nameLabel_->setTextAlignment(NSTextAlignment::left);
    valueLabel_->setFrame(CGRect(r.origin.x - b, r.origin.y, r.size.width, r.size.height * 0.25));
    valueLabel_->setTextAlignment(NSTextAlignment::right);
    // Takes its offset from the title's frame, which must be set first. For a height of 100 the
    // slider covers 25 to 50 and the row below covers 50 to 100.
    slider_->setFrame(
        CGRect(r.origin.x, r.origin.y + nameLabel_->frame().size.height, r.size.width, r.size.height * 0.25));
    slider_->setRange({minimum_, maximum_});
    // `setCurrentValue` does not touch the slider, so a value set that way reaches it here, at the
    // next layout or draw.
    slider_->setValue(currentValue_);
    buttons_->setFrame(CGRect(r.origin.x,
                              r.origin.y + slider_->frame().size.height + valueLabel_->frame().size.height,
                              r.size.width, r.size.height * 0.5));
    buttons_->setAxis(UILayoutConstraintAxis::horizontal);
    buttons_->setDistribution(UIStackView::Distribution::fillEqually);
    // With equal filling, two steppers in a row 200 wide get (200 - 10) / 2 = 95 each.
    buttons_->setSpacing(10);
    buttons_->layoutIfNeeded();
}

void VLCoarseFineSlider::layoutSubviews() {
    UIView::layoutSubviews();
    // Uses the bounds because the children's frames are in this view's own coordinates.
    arrangeSubviews(bounds());
}

void VLCoarseFineSlider::draw(const CGRect& rect) {
    UIView::draw(rect);
    arrangeSubviews(rect);
}
