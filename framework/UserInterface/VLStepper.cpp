/*
 * Builds a stepper from two labels and a row of two buttons, and turns presses into value changes
 * bounded by the limits. Both initialisers run the same virtual steps in order: makeSubviews,
 * captureOriginalValue, makeButtons. A press goes from the button through a weak reference to
 * plusPressed or minusPressed, which store the value at once and then call the callbacks, while
 * the value label follows later from the main queue. Frames and label texts are set again at each
 * layout and each draw.
 */
#include "framework/UserInterface/VLStepper.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/FloatText.hpp"
#include "platform/uikit/NSStringFormat.hpp"

#include <algorithm>

std::shared_ptr<VLStepper> VLStepper::create(const std::string& text, double value, double minimum, double maximum,
                                             double increment, const CGRect& frame, bool showsValue,
                                             Callback callback) {
    return make<VLStepper>(text, value, minimum, maximum, increment, frame, showsValue, std::move(callback));
}

void VLStepper::logValue(double value) { VLLog("VLStepper callback:", value); }

void VLStepper::initWithText(const std::string& text, double value, double minimum, double maximum,
                             double increment, const CGRect& frame, bool showsValue, Callback callback) {
    // The fields are filled before the virtual steps below, because captureOriginalValue copies
    // currentValue_, makeButton reads the border width, and an override may read the others.
    callback_ = std::move(callback);
    minimum_ = minimum;
    maximum_ = maximum;
    increment_ = increment;
    currentValue_ = value;
    originalValue_ = value;
    showsValue_ = showsValue;
    text_ = text;
    UIView::initWithFrame(frame);
    makeSubviews(frame);
    captureOriginalValue();
    makeButtons(frame);
    addSubview(label_);
    if (showsValue_) addSubview(valueLabel_);
}

bool VLStepper::initWithCoder(const NSCoder& coder) {
    // When the base class fails to decode, no labels or buttons are made.
    if (!UIView::initWithCoder(coder)) return false;
    makeSubviews(frame());
    captureOriginalValue();
    makeButtons(frame());
    // Stored directly, so the original value equals the current one here whatever an override of
    // captureOriginalValue did.
    originalValue_ = currentValue_;
    return true;
}

void VLStepper::awakeFromNib() {
    // Captured a second time, so a current value changed between decoding and this call becomes
    // the original.
    captureOriginalValue();
    UIView::awakeFromNib();
}

bool VLStepper::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    // Values go straight into the fields: currentValue is not checked against the limits and
    // queues no label update. Other keys go on to the base class.
    if (key == "text") return vlkit::archivedText(value, text_);
    if (key == "buttonBorderWidth") return platform::archivedNumber(value, buttonBorderWidth_);
    if (key == "currentValue") return platform::archivedNumber(value, currentValue_);
    if (key == "increment") return platform::archivedNumber(value, increment_);
    if (key == "minimum") return platform::archivedNumber(value, minimum_);
    if (key == "maximum") return platform::archivedNumber(value, maximum_);
    return UIView::setArchivedValue(key, value);
}

void VLStepper::setCurrentValue(double value) {
    currentValue_ = value;
    std::weak_ptr<UIView> weak = weak_from_this();
    // The block reads currentValue_ when it runs, not when it is queued, so after several quick
    // changes each pending update shows the latest value, 0.5 as "0.50". The weak reference keeps
    // a queued update from prolonging the stepper's life.
    DispatchQueue::main()->async([weak] {
        auto self = std::static_pointer_cast<VLStepper>(weak.lock());
        if (self && self->valueLabel_) self->valueLabel_->setText(stringWithFormat("%.2f", self->currentValue_));
    });
}

void VLStepper::makeSubviews(const CGRect& frame) {
    label_ = UIView::create<UILabel>(frame);
    // The fonts are read once, here. Changing labelFont_ or valueFont_ afterwards does not reach
    // labels already made, and an empty optional leaves the label its own font.
    if (labelFont_) label_->setFont(*labelFont_);
    valueLabel_ = UIView::create<UILabel>(frame);
    if (valueFont_) valueLabel_->setFont(*valueFont_);
    buttons_ = UIView::create<UIStackView>(frame);
    buttons_->setAxis(UILayoutConstraintAxis::horizontal);
    buttons_->setDistribution(UIStackView::Distribution::fillEqually);
    buttons_->setSpacing(1);
}

std::shared_ptr<VLButton> VLStepper::makeButton(const std::string& title, const CGRect& frame,
                                                void (VLStepper::*press)(), void (VLStepper::*release)()) {
    // The stepper owns its buttons, so a strong reference in their callbacks would form a cycle
    // and neither would be freed. weak_from_this also needs a shared owner to exist already, so
    // this cannot run from a constructor.
    std::weak_ptr<UIView> weak = weak_from_this();
    auto button = VLButton::create(title, VLStylist::sharedInstance().nextColor(), frame, [weak, press](VLButton&) {
        // Calling through a member pointer still dispatches virtually, so a subclass's plusPressed
        // or minusPressed is the one that runs.
        if (auto self = std::static_pointer_cast<VLStepper>(weak.lock())) ((*self).*press)();
    });
    button->setReleaseCallback([weak, release](VLButton&) {
        if (auto self = std::static_pointer_cast<VLStepper>(weak.lock())) ((*self).*release)();
    });
    button->setFont(buttonFont_.value_or(UIFont::systemFont(12)));
    button->setBorderWidth(buttonBorderWidth_);
    return button;
}

void VLStepper::installButtons() {
    // The order of insertion decides the order in the row, so "-" must go in first to stand on the
    // left.
    buttons_->addArrangedSubview(minusButton_);
    buttons_->addArrangedSubview(plusButton_);
    addSubview(buttons_);
}

void VLStepper::makeButtons(const CGRect& frame) {
    const CGRect half(0, 0, frame.size.width / 2, frame.size.height);
    // "+" is made first and so takes the earlier stylist colour, although it stands second in the
    // row. Swapping these two lines would swap the colours.
    plusButton_ = makeButton("+", half, &VLStepper::plusPressed, &VLStepper::released);
    minusButton_ = makeButton("-", half, &VLStepper::minusPressed, &VLStepper::released);
    installButtons();
}

void VLStepper::plusPressed() {
    // The step is the smaller of the increment and the distance left: with maximum 1 and increment
    // 0.1, 0.95 moves by 0.05 to 1. At the maximum the step is 0, yet the callbacks still run. A
    // value set above the maximum gives a negative distance and is brought back, 1.2 to 1.
    setCurrentValue(currentValue_ + std::min(maximum_ - currentValue_, increment_));
    callback_(currentValue_);
    // Calling an empty std::function throws, so both callbacks must hold a target.
    touchBeganCallback_();
}

void VLStepper::minusPressed() {
    // Mirrors plusPressed: with minimum 0 and increment 0.1, 0.05 goes to 0, and a value below the
    // minimum is raised to it.
    setCurrentValue(currentValue_ - std::min(currentValue_ - minimum_, increment_));
    callback_(currentValue_);
    touchBeganCallback_();
}

void VLStepper::released() { touchEndedCallback_(); }

void VLStepper::arrangeSubviews(const CGRect& r) {
    if (!label_ || !buttons_) return;
    // The border width insets the texts by shifting whole frames. For a 200 by 100 rect and a
    // border of 3, the caption spans x 3 to 203 and the right-aligned value spans -3 to 197, both
    // 30 high, and the row fills y 30 to 100.
    const CGFloat e = minusButton_ ? minusButton_->borderWidth() : 0;
    label_->setFrame(CGRect(r.origin.x + e, r.origin.y, r.size.width, 0.3 * r.size.height));
    label_->setText(text_);
    label_->setTextAlignment(NSTextAlignment::left);
    if (valueLabel_) {
        valueLabel_->setFrame(CGRect(r.origin.x - e, r.origin.y, r.size.width, 0.3 * r.size.height));
        valueLabel_->setText(platform::describeDouble(currentValue_));
        valueLabel_->setTextAlignment(NSTextAlignment::right);
    }
    buttons_->setFrame(
        CGRect(r.origin.x, r.origin.y + label_->frame().size.height, r.size.width, 0.7 * r.size.height));
}

void VLStepper::layoutSubviews() {
    // The base class goes first so that the frames set here are the ones that remain.
    UIView::layoutSubviews();
    arrangeSubviews(bounds());
}

void VLStepper::draw(const CGRect& rect) {
    UIView::draw(rect);
    arrangeSubviews(rect);
}
