/*
 * Glides a value away from a stored original value while a button is held and back after release.
 * The press and release handlers report touches and, when the increment is 0, jump the value; the
 * gliding itself happens in a repeating timer that samples the buttons' highlight state. Each tick
 * adjusts two held-tick counters and derives the current value afresh from the original value, so
 * the stable value can be moved mid-glide. Nothing glides until `startAnimationTimer` has run,
 * which `captureOriginalValue` does.
 */
#include "framework/UserInterface/VLNudger.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/Timer.hpp"

#include <cmath>

std::shared_ptr<VLNudger> VLNudger::create(const std::string& text, double value, double minimum, double maximum,
                                           double increment, const CGRect& frame, bool showsValue,
                                           Callback callback) {
    return make<VLNudger>(text, value, minimum, maximum, increment, frame, showsValue, std::move(callback));
}

VLNudger::~VLNudger() {
    if (animationTimer_) animationTimer_->invalidate();
}

void VLNudger::setStable(double value) {
    // The shift must be taken before the new value is stored, or it would be 0. With a stable
    // value of 5 in 0...10, `setStable(7)` shifts by 2 and asks for limits 2...12, so the distance
    // to either limit stays the same.
    const double d = value - originalValue();
    storeOriginalValue(value);
    setMaximum(maximum() + d);
    setMinimum(minimum() + d);
}

void VLNudger::captureOriginalValue() {
    storeOriginalValue(currentValue());
    startAnimationTimer();
}

void VLNudger::makeButtons(const CGRect& frame) {
    setButtons(makeButton("+", frame, &VLStepper::plusPressed, &VLStepper::released),
               makeButton("-", frame, &VLStepper::minusPressed, &VLStepper::released));
    installButtons();
}

void VLNudger::startAnimationTimer() {
    std::weak_ptr<VLNudger> weak = std::static_pointer_cast<VLNudger>(weak_from_this().lock());
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        // Checked inside the queued block, so two calls before the main queue's next turn still
        // make one timer: the second block finds the first one's timer valid.
        if (!self || (self->animationTimer_ && self->animationTimer_->isValid())) return;
        self->animationTimer_ = Timer::scheduledTimer(self->frameRate_, true, [weak](Timer& timer) {
            if (auto nudger = weak.lock()) nudger->updateNudge();
            else timer.invalidate();
        });
    });
}

// Kept on purpose: a press reports its touch twice and a release twice, so owners
// that pair began and ended reports stay balanced.
void VLNudger::plusPressed() {
    if (increment() == 0) setCurrentValue(maximum());
    touchBeganCallback()();
    touchBeganCallback()();
}

void VLNudger::minusPressed() {
    if (increment() == 0) setCurrentValue(minimum());
    touchBeganCallback()();
    touchBeganCallback()();
}

void VLNudger::released() {
    if (increment() == 0) setCurrentValue(originalValue());
    touchEndedCallback()();
    touchEndedCallback()();
}

double VLNudger::stepsTo(double limit) const noexcept {
    // Rounding down keeps the glide inside the limit: from 5 towards 10 with an increment of 2
    // there are 2 steps, and the glide stops at 9.
    const double steps = std::floor(std::fabs((limit - originalValue()) / increment()));
    return std::isfinite(steps) ? steps : 0;
}

void VLNudger::updateNudge() {
    if (!plusButton() || !minusButton()) return;
    if (increment() != 0) {
        const double up = stepsTo(maximum()), down = stepsTo(minimum());
        if (plusButton()->isHighlighted()) {
            if (plusHeldCounter_ < up) ++plusHeldCounter_;
        } else if (plusHeldCounter_ > 0) {
            --plusHeldCounter_;
        }
        if (minusButton()->isHighlighted()) {
            if (minusHeldCounter_ < down) ++minusHeldCounter_;
        } else if (minusHeldCounter_ > 0) {
            --minusHeldCounter_;
        }
        // Without `linear_` the offset grows with the square of the held ticks: with an increment
        // of 1 and 10 steps available, 5 ticks give 5 * 0.5 = 2.5 and 10 ticks give 10. The zero
        // test avoids dividing by 0 when the stable value sits at its limit.
        const double f = linear_ ? 1 : (up == 0 ? 0 : plusHeldCounter_ / up);
        const double g = linear_ ? 1 : (down == 0 ? 0 : minusHeldCounter_ / down);
        setCurrentValue(originalValue() + increment() * plusHeldCounter_ * f - increment() * minusHeldCounter_ * g);
    } else {
        setCurrentValue(currentValue());
    }
    // `lastValue_` starts at 0, so the first tick reports a non-zero value even without a press.
    if (currentValue() != lastValue_) callback()(currentValue());
    lastValue_ = currentValue();
}
