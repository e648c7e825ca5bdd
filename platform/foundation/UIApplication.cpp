/*
 * Swaps in the new life-cycle state and posts only the notifications that the pair of old and new
 * states calls for.
 */
#include "platform/foundation/UIApplication.hpp"

#include "platform/foundation/NotificationCenter.hpp"

UIApplication& UIApplication::shared() {
    static UIApplication application;
    return application;
}

void UIApplication::setApplicationState(State state) {
    // The exchange comes first, so observers already read the new state; setting the same state
    // again posts nothing.
    const State previous = state_.exchange(state);
    if (previous == state) return;
    auto center = NotificationCenter::defaultCenter();
    if (previous == State::background) center->post(UIApplicationWillEnterForegroundNotification, this);
    if (state == State::active) {
        center->post(UIApplicationDidBecomeActiveNotification, this);
        return;
    }
    if (previous == State::active) center->post(UIApplicationWillResignActiveNotification, this);
    if (state == State::background) center->post(UIApplicationDidEnterBackgroundNotification, this);
}
