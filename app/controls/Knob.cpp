/*
 * Turns finger travel and numbers set from code into a linked pair, the position and the value,
 * mapped through the range and the taper. A drag enters through touchesBegan, which stores the
 * location, then touchesMoved, where applyDrag adds the travel since that location. Setting a
 * value derives the position, while placeKnob derives the value from a position. The mapping runs
 * at the moment of setting, so the range and the taper must be in place before the value.
 */
#include "app/controls/Knob.hpp"

#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"

#include <cmath>

namespace {

void refuse(const char* what) {
    VLLogTo(VLLogCategory::general(), OSLogType::error, std::string("Knob: refused ") + what);
}

} // namespace

void Knob::initWithFrame(const CGRect& frame) {
    lfoIndicator_ = UIView::create(CGRect());
    UIView::initWithFrame(frame);
    setContentMode(UIViewContentMode::redraw);
}

bool Knob::initWithCoder(const NSCoder& coder) {
    lfoIndicator_ = UIView::create(CGRect());
    if (!UIView::initWithCoder(coder)) return false;
    setUserInteractionEnabled(true);
    setContentMode(UIViewContentMode::redraw);
    auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
    tap->setNumberOfTapsRequired(2);
    // The knob owns the recogniser; a strong pointer in its handler would make the two keep each
    // other alive.
    std::weak_ptr<Knob> weak = std::static_pointer_cast<Knob>(shared_from_this());
    tap->addTarget([weak](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizer::State::ended) return;
        if (auto knob = weak.lock()) knob->doubleTapped();
    });
    doubleTap_ = tap;
    addGestureRecognizer(tap);
    return true;
}

void Knob::setCallback(Callback callback) {
    // An empty callback becomes one that does nothing, because drags and jumps call it without a
    // test and an empty std::function throws.
    callback_ = callback ? std::move(callback) : Callback([](double) {});
}

void Knob::setTaper(double taper) {
    if (!std::isfinite(taper)) return refuse("a taper that is not finite");
    taper_ = taper;
}

void Knob::setPresetKnobValue(double position) {
    if (!std::isfinite(position)) return refuse("a preset position that is not finite");
    presetKnobValue_ = position;
}

bool Knob::setRange(ClosedRange<double> range) {
    if (!std::isfinite(range.lowerBound) || !std::isfinite(range.upperBound)) {
        refuse("a range that is not finite");
        return false;
    }
    if (range.lowerBound > range.upperBound) {
        refuse("an inverted range");
        return false;
    }
    range_ = range;
    return true;
}

void Knob::setKnobSensitivity(double sensitivity) {
    if (!std::isfinite(sensitivity)) return refuse("a sensitivity that is not finite");
    knobSensitivity_ = sensitivity;
}

void Knob::setValue(double value) {
    if (!std::isfinite(value)) return refuse("a value that is not finite");
    double stored = range_.clamp(value);
    if (onlyIntegers_) stored = std::round(stored);
    value_ = stored;
    // The position follows the number given, not the clamped one: a value past the
    // range turns the knob past its end.
    knobValue_ = unclampedNormalized(value, range_, taper_);
    setNeedsDisplay();
}

void Knob::setKnobValue(double position) {
    if (!std::isfinite(position)) return refuse("a position that is not finite");
    placeKnob(position);
}

void Knob::placeKnob(double position) {
    knobValue_ = position;
    value_ = unclampedDenormalized(position, range_, taper_);
    setNeedsDisplay();
}

void Knob::applyDrag(double x, double y) {
    // Right and up both raise the position: from 0.5, 20 points right and 10 up at 0.005 a point
    // give 0.5 + 0.1 + 0.05 = 0.65.
    double position = knobValue_ + (x - lastX_) * knobSensitivity_;
    position -= (y - lastY_) * knobSensitivity_;
    placeKnob(ClosedRange<double>{0, 1}.clamp(position));
    // placeKnob neither clamps nor rounds the value, so setValue does it here. It takes the
    // position from the unrounded number, so slow drags still add up on an integer knob.
    setValue(unclampedDenormalized(knobValue_, range_, taper_));
    originKnobValue_ = knobValue_;
    callback_(value_);
    lastX_ = x;
    lastY_ = y;
}

void Knob::moveKnob(double position) {
    if (!std::isfinite(position)) return refuse("a position that is not finite");
    placeKnob(position);
    originKnobValue_ = knobValue_;
    callback_(value_);
    setNeedsDisplay();
}

void Knob::doubleTapped() {
    moveKnob(presetKnobValue_);
}

void Knob::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) {
        const CGPoint at = touch->location(this);
        lastX_ = at.x;
        lastY_ = at.y;
    }
}

void Knob::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) {
        const CGPoint at = touch->location(this);
        applyDrag(at.x, at.y);
    }
}

void Knob::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    // The qualified call keeps a subclass's override from running again on lift; MIDIKnob's would
    // flip its active state a second time.
    Knob::touchesBegan(touches, event);
}

void Knob::prepareForInterfaceBuilder() {
    setContentMode(UIViewContentMode::scaleAspectFit);
    setClipsToBounds(true);
}
