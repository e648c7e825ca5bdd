/*
 * Turns raw touches into tracking hooks, a highlight and target events. A touch that begins while
 * none is tracked becomes the tracked one, and later moves, ends and cancels that lack it are
 * ignored. Each of these handlers sends its actions last, so they run after the highlight and
 * tracking state are updated. The state setters skip equal values and report real changes through
 * stateDidChange.
 */
#include "platform/uikit/UIControl.hpp"

#include <algorithm>

void UIControl::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Cleared directly rather than through the setter, so disabling reports one change, not two.
    if (!enabled_) highlighted_ = false;
    stateDidChange();
}

void UIControl::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned UIControl::state() const noexcept {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::addTarget(unsigned events, Action action) {
    // An empty function is dropped, since calling it later would throw.
    if (action) targets_.push_back({events, std::move(action)});
}

void UIControl::sendActions(unsigned events, const UIEvent* event) {
    // Held because an action may release the last outside reference to this control.
    const auto keep = shared_from_this();
    // Iterates over a copy, so an action may add or clear targets; such changes count from the
    // next send.
    const auto targets = targets_;
    for (const Target& t : targets)
        if (t.events & events) t.action(*this, event);
}

bool UIControl::beginTracking(const UITouch&, const UIEvent*) { return true; }
bool UIControl::continueTracking(const UITouch&, const UIEvent*) { return true; }
void UIControl::endTracking(const UITouch*, const UIEvent*) {}
void UIControl::cancelTracking(const UIEvent*) {}

std::shared_ptr<UIView> UIControl::hitTest(CGPoint point, const UIEvent* event) {
    // A disabled control takes no touches (they reach what lies behind it).
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

void UIControl::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    if (tracked_ || touches.empty() || !enabled_) return;
    tracked_ = touches.front();
    touchInside_ = true;
    // A false result only stops the later hooks; highlight and events carry on until the touch
    // ends.
    tracking_ = beginTracking(*tracked_, event);
    setHighlighted(true);
    sendActions(UIControlEventTouchDown | (tracked_->tapCount() > 1 ? UIControlEventTouchDownRepeat : 0u), event);
}

void UIControl::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (!tracked_ || std::find(touches.begin(), touches.end(), tracked_) == touches.end()) return;
    const bool wasInside = touchInside_;
    touchInside_ = bounds().contains(tracked_->location(this));
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTracking(*tracked_, event);
    unsigned events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Crossing the edge adds to the drag event in one mask: leaving sends DragOutside with
    // DragExit, so an action registered for both runs once.
    if (wasInside != touchInside_) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActions(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (!tracked_ || std::find(touches.begin(), touches.end(), tracked_) == touches.end()) return;
    // Taken out first, so the control is free to track a new touch once hooks and actions run; the
    // local keeps this touch alive for them.
    const auto touch = std::move(tracked_);
    tracked_.reset();
    touchInside_ = bounds().contains(touch->location(this));
    if (tracking_) endTracking(touch.get(), event);
    tracking_ = false;
    setHighlighted(false);
    sendActions(touchInside_ ? UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered
                             : UIControlEventTouchUpOutside,
                event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    if (!tracked_ || std::find(touches.begin(), touches.end(), tracked_) == touches.end()) return;
    tracked_.reset();
    if (tracking_) cancelTracking(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActions(UIControlEventTouchCancel, event);
}

bool UIControl::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    bool flag = false;
    // The comma yields true after the setter runs; a value that does not read as a number falls
    // through to the base.
    if (key == "enabled" && platform::archivedNumber(value, flag)) return setEnabled(flag), true;
    if (key == "selected" && platform::archivedNumber(value, flag)) return setSelected(flag), true;
    if (key == "highlighted" && platform::archivedNumber(value, flag)) return setHighlighted(flag), true;
    return UIView::setArchivedValue(key, value);
}
