#pragma once

#include <functional>
#include <memory>

class UIView;
class UIViewController;

// The application's idle-timer flag and the standalone program's don't-sleep switch. While the
// flag is set the desktop's screensaver keeps away from the program's window (the program
// installs the follower). Main thread.
namespace sleepswitch {

bool isIdleTimerDisabled();
// Sets the flag and tells the follower when it changes.
void setIdleTimerDisabled(bool disabled);
// Hears every change of the flag; none removes it.
void setIdleTimerFollower(std::function<void(bool disabled)> follower);

// The switch turned in the standalone program (1 on): on disables the idle timer, explains the
// mode on `presenter` and hides the background-audio switch and its label; off enables the
// idle timer again and shows both.
void toggled(UIViewController& presenter, double value, const std::shared_ptr<UIView>& backgroundAudioToggle,
             const std::shared_ptr<UIView>& energyLabel);

} // namespace sleepswitch
