/*
 * Passes each touch phase to the base recogniser, then updates a tap count that survives between
 * touches. touchesBegan decides whether the new touch continues the count, touchesMoved can mark
 * the touch as spoiled, and touchesEnded either drops the count or adds to it and, at the required
 * number, ends the gesture.
 */
#include "platform/uikit/UITapGestureRecognizer.hpp"

#include "platform/foundation/LoopClock.hpp"

#include <chrono>
#include <cmath>

namespace {

double secondsNow() {
    return std::chrono::duration<double>(LoopClock::now().time_since_epoch()).count();
}

CGFloat distance(CGPoint a, CGPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (numberOfTouches() > 1) {
        spoiled_ = true;
        startOver();
        return;
    }
    const CGPoint at = touches.front()->location(nullptr);
    // A second tap 0.2 seconds after the lift but 12 points from the first starts over, and first_
    // is then taken from it.
    if (taps_ > 0 && (secondsNow() - lastLift_ > kMaximumInterval || distance(at, first_) > kMaximumMovement)) startOver();
    if (taps_ == 0) first_ = at;
    down_ = at;
    spoiled_ = false;
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    // Moving back to the start does not undo this; the flag stays set until the next touch begins
    // or reset runs.
    if (!touches.empty() && distance(touches.front()->location(nullptr), down_) > kMaximumMovement) spoiled_ = true;
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    if (spoiled_ || touches.empty() || distance(touches.front()->location(nullptr), down_) > kMaximumMovement) {
        startOver();
        return;
    }
    ++taps_;
    lastLift_ = secondsNow();
    if (taps_ < tapsRequired_) return;
    // Cleared before setState, so whatever the state change triggers already finds the count at
    // zero.
    startOver();
    setState(State::ended);
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    startOver();
}

void UITapGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    spoiled_ = false;
}
