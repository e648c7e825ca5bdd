#include "framework/Common/Internals/VLScheduledAction.hpp"

#include <utility>

VLScheduledAction::VLScheduledAction(double interval, std::function<void()> block)
    : interval_(interval), block_(std::move(block)) {}

std::shared_ptr<VLScheduledAction> VLScheduledAction::create(double interval, std::function<void()> block) {
    std::shared_ptr<VLScheduledAction> action(new VLScheduledAction(interval, std::move(block)));
    action->schedule();
    return action;
}

void VLScheduledAction::schedule() {
    if (timer_) timer_->invalidate();
    // The timer holds its target, as the platform's target-action timers do.
    auto self = shared_from_this();
    timer_ = Timer::scheduledTimer(interval_, false, [self](Timer& timer) { self->fire(timer); });
}

void VLScheduledAction::fire(Timer& timer) {
    if (!timer.isValid()) return;
    // Once fired the action no longer holds the timer, so the two do not keep each other.
    if (timer_.get() == &timer) timer_.reset();
    if (block_) block_();
}

VLScheduledAction::~VLScheduledAction() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}
