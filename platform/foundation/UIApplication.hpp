#pragma once

#include <atomic>

// Notifications posted on the default notification centre when the application's
// state changes.
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
// Posted first when the application leaves the background.
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

// The running application's life-cycle state. A program starts active; the program
// shell (or a test) moves it between the states.
class UIApplication {
public:
    enum class State : int { active = 0, inactive = 1, background = 2 };

    // The process's application object.
    static UIApplication& shared();

    // The current state. Any thread.
    State applicationState() const noexcept { return state_.load(); }

    // Changes the state and posts the matching notifications (leaving the background first;
    // becoming active; resigning active; entering the background) on the calling thread.
    // Control thread.
    void setApplicationState(State state);

private:
    std::atomic<State> state_{State::active};
};
