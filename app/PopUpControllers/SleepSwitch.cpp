/*
 * Keeps one idle-timer flag and one callback for the whole process, and turns a switch's value
 * into that flag, an explanatory alert and the visibility of two views. Both pieces of state are
 * function-local statics, created on first use.
 */
#include "app/PopUpControllers/SleepSwitch.hpp"

#include "app/PopUpControllers/PopUpKit.hpp"

#include "platform/uikit/UIView.hpp"

namespace {

bool& flag() {
    static bool disabled = false;
    return disabled;
}

std::function<void(bool)>& follower() {
    static std::function<void(bool)> follow;
    return follow;
}

} // namespace

bool sleepswitch::isIdleTimerDisabled() { return flag(); }

void sleepswitch::setIdleTimerDisabled(bool disabled) {
    // Setting the value already held ends here, so the follower hears changes and not repeats.
    if (flag() == disabled) return;
    // Stored before the call, so a follower that asks isIdleTimerDisabled gets the new value.
    flag() = disabled;
    if (follower()) follower()(disabled);
}

// Replaces the previous follower without telling the new one the current state.
void sleepswitch::setIdleTimerFollower(std::function<void(bool)> follow) { follower() = std::move(follow); }

void sleepswitch::toggled(UIViewController& presenter, double value, const std::shared_ptr<UIView>& backgroundAudioToggle,
                          const std::shared_ptr<UIView>& energyLabel) {
    // Exactly 1 is on; 0.5 would count as off.
    const bool on = value == 1;
    setIdleTimerDisabled(on);
    if (on)
        popupkit::presentAlert(presenter, "Don't Sleep Mode",
                               "This mode is great for playing live. Background audio will also stay on. Note: It "
                               "will use more power and could drain your battery faster",
                               {{"Ok", popupkit::AlertAction::Style::standard, {}}});
    for (const auto& view : {backgroundAudioToggle, energyLabel})
        if (view) view->setAlpha(on ? 0 : 1);
}
