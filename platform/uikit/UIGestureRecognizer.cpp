/*
 * Keeps a recogniser's state and the touches it follows, and runs its actions on state changes.
 * Subclasses decide the state through setState(), while the base handlers maintain the touch list
 * that location() averages; reset() clears both for the next gesture.
 */
#include "platform/uikit/UIGestureRecognizer.hpp"

#include <algorithm>

void UIGestureRecognizer::setState(State state) {
    // The delegate is asked only on the step from possible to began. A refusal becomes failed,
    // which runs no actions.
    if (state == State::began && state_ == State::possible) {
        auto d = delegate();
        if (d && !d->gestureRecognizerShouldBegin(*this)) state = State::failed;
    }
    state_ = state;
    if (state == State::began || state == State::changed || state == State::ended || state == State::cancelled) {
        // An action may drop the last reference to the recogniser or add a target, so both the
        // object and a copy of the list are held during the loop.
        const auto keep = shared_from_this();
        const auto actions = actions_;
        for (const auto& action : actions) action(*this);
    }
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && state_ != State::possible) {
        // Only a gesture under way reports cancelled to its actions; other states are just reset.
        if (state_ == State::began || state_ == State::changed) setState(State::cancelled);
        reset();
    }
}

CGPoint UIGestureRecognizer::location(const UIView* view) const {
    if (touches_.empty()) return {};
    CGPoint sum{};
    for (const auto& t : touches_) {
        // Each touch adds its share: x 10 and 30 give 5 + 15 = 20.
        const CGPoint p = t->location(view);
        sum.x += p.x / static_cast<CGFloat>(touches_.size());
        sum.y += p.y / static_cast<CGFloat>(touches_.size());
    }
    return sum;
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& t : touches)
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
}

void UIGestureRecognizer::touchesMoved(const UITouchSet&, const UIEvent*) {}

void UIGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    forget(touches);
}

void UIGestureRecognizer::touchesCancelled(const UITouchSet& touches, const UIEvent*) {
    forget(touches);
}

void UIGestureRecognizer::forget(const UITouchSet& touches) {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [&](const auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); }),
                   touches_.end());
}

void UIGestureRecognizer::reset() {
    state_ = State::possible;
    touches_.clear();
}
