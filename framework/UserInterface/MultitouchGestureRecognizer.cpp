/*
 * Turns touch callbacks into an ordered list of followed touches and a stream of delegate reports.
 * The four touch overrides call the base class first and then pass the set to `update`, which acts
 * on each touch's phase. `start` appends at the back, so the front is the oldest touch, and both
 * the limit and the mean read that same list. Touches are matched by address, not by value.
 * Wherever a touch leaves the list, it is removed before it is reported, so the delegate already
 * sees the list without it.
 */
#include "framework/UserInterface/MultitouchGestureRecognizer.hpp"

#include <algorithm>

void MultitouchGestureRecognizer::setCount(int count) {
    count_ = count;
    // Without this exit a negative count would become a huge unsigned number in the loop test, and
    // 0 would end every touch. With touches A, B, C, D and a new count of 2, `queue` ends A then
    // B, `stack` ends D then C.
    if (!limited()) return;
    while (touches_.size() > static_cast<std::size_t>(count_)) {
        const std::shared_ptr<UITouch> surplus = mode_ == Mode::queue ? touches_.front() : touches_.back();
        remove(*surplus);
        report(Report::ended, *surplus);
    }
}

void MultitouchGestureRecognizer::setSustain(bool sustain) {
    const bool wasOn = sustain_;
    sustain_ = sustain;
    if (wasOn && !sustain_) endSustainedTouches();
}

MultitouchGestureRecognizer::MultitouchState MultitouchGestureRecognizer::multitouchState() const {
    if (touches_.empty()) return MultitouchState::ready;
    const bool anyDown = std::any_of(touches_.begin(), touches_.end(),
                                     [](const auto& t) { return t->phase() != UITouch::Phase::ended; });
    // Lifted touches stay in the list only through sustain, so a non-empty list with no finger
    // down means they are being held.
    return anyDown ? MultitouchState::live : MultitouchState::sustained;
}

std::optional<CGPoint> MultitouchGestureRecognizer::meanOf(bool previous) const {
    if (!view() || touches_.empty()) return std::nullopt;
    CGPoint sum{0, 0};
    const double n = static_cast<double>(touches_.size());
    for (const auto& touch : touches_) {
        const CGPoint p = previous ? touch->previousLocation(view()) : touch->location(view());
        sum.x += p.x / n;
        sum.y += p.y / n;
    }
    return sum;
}

std::optional<CGPoint> MultitouchGestureRecognizer::centroid() const { return meanOf(false); }

std::optional<CGPoint> MultitouchGestureRecognizer::previousCentroid() const { return meanOf(true); }

void MultitouchGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    // Lifted touches go first, so that they take up no room in the limit when `update` starts the
    // new ones.
    if (sustain_) endSustainedTouches();
    update(touches);
}

void MultitouchGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesMoved(touches, event);
    update(touches);
}

void MultitouchGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesEnded(touches, event);
    update(touches);
}

void MultitouchGestureRecognizer::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    UIGestureRecognizer::touchesCancelled(touches, event);
    update(touches);
}

void MultitouchGestureRecognizer::update(const UITouchSet& touches) {
    for (const auto& touch : touches) {
        switch (touch->phase()) {
        case UITouch::Phase::began: start(touch); break;
        case UITouch::Phase::moved:
        case UITouch::Phase::stationary:
            if (follows(*touch)) report(Report::moved, *touch);
            break;
        case UITouch::Phase::ended:
            if (!follows(*touch)) break;
            if (sustain_) {
                // The lifted touch stays in the list with its phase at ended, which is how
                // `endSustainedTouches` finds it later. The delegate gets its last position as a
                // move.
                report(Report::moved, *touch);
            } else {
                remove(*touch);
                report(Report::ended, *touch);
            }
            break;
        case UITouch::Phase::cancelled:
            if (!follows(*touch)) break;
            // A cancelled touch leaves at once, even with sustain on.
            remove(*touch);
            report(Report::cancelled, *touch);
            break;
        }
    }
}

void MultitouchGestureRecognizer::endSustainedTouches() {
    // Iterates over a copy because `remove` erases from `touches_`. The `follows` test skips a
    // touch that a delegate call has dropped from the list in the meantime.
    const UITouchSet copy = touches_;
    for (const auto& touch : copy)
        if (touch->phase() == UITouch::Phase::ended && follows(*touch)) {
            remove(*touch);
            report(Report::ended, *touch);
        }
}

void MultitouchGestureRecognizer::start(const std::shared_ptr<UITouch>& touch) {
    while (limited() && touches_.size() >= static_cast<std::size_t>(count_)) {
        // The new touch is turned away without a report, and its later moves and end are dropped
        // by `follows`. In `queue` mode with a limit of 2 and A, B followed, C ends A and the list
        // becomes B, C.
        if (mode_ == Mode::stack) return;
        const std::shared_ptr<UITouch> oldest = touches_.front();
        end(oldest);
    }
    touches_.push_back(touch);
    report(Report::began, *touch);
}

void MultitouchGestureRecognizer::end(const std::shared_ptr<UITouch>& touch) {
    if (!follows(*touch)) return;
    // Held here: `touch` may be an entry of the list that `remove` erases.
    const std::shared_ptr<UITouch> kept = touch;
    remove(*kept);
    report(Report::ended, *kept);
}

bool MultitouchGestureRecognizer::follows(const UITouch& touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](const auto& t) { return t.get() == &touch; });
}

void MultitouchGestureRecognizer::remove(const UITouch& touch) {
    std::erase_if(touches_, [&](const auto& t) { return t.get() == &touch; });
}

void MultitouchGestureRecognizer::report(Report what, const UITouch& touch) {
    // Looked up for each report; a delegate that does not implement the multitouch interface gets
    // nothing.
    auto delegate = std::dynamic_pointer_cast<MultitouchGestureRecognizerDelegate>(this->delegate());
    if (!delegate) return;
    switch (what) {
    case Report::began: delegate->multitouchGestureRecognizerTouchDidBegin(*this, touch); break;
    case Report::moved: delegate->multitouchGestureRecognizerTouchDidMove(*this, touch); break;
    case Report::cancelled: delegate->multitouchGestureRecognizerTouchDidCancel(*this, touch); break;
    case Report::ended: delegate->multitouchGestureRecognizerTouchDidEnd(*this, touch); break;
    }
}
