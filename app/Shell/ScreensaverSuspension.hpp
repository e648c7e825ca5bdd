#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Keeps the desktop's screensaver away from the program's window while the application's
// idle timer is off: `xdg-screensaver suspend <window>` when it goes off, `resume <window>`
// when it comes back on or the window goes. Without a window nothing runs. Main thread.
class ScreensaverSuspension {
public:
    using Launcher = std::function<bool(const std::vector<std::string>&)>;

    // `launcher` runs the command (the program launcher by default).
    explicit ScreensaverSuspension(Launcher launcher = {});
    ~ScreensaverSuspension();
    ScreensaverSuspension(const ScreensaverSuspension&) = delete;
    ScreensaverSuspension& operator=(const ScreensaverSuspension&) = delete;

    // The X11 window the suspension is for; a change resumes for the old one first and
    // suspends for the new one while the idle timer is off.
    void setWindow(std::optional<std::uint32_t> window);
    // Follows the application's idle-timer flag.
    void setIdleTimerDisabled(bool disabled);

    bool isSuspended() const noexcept { return suspended_.has_value(); }

    // "0x" and the window's number in hexadecimal, as `xdg-screensaver` takes it.
    static std::string windowArgument(std::uint32_t window);

private:
    void suspend();
    void resume();
    bool run(const char* verb, std::uint32_t window);

    Launcher launcher_;
    std::optional<std::uint32_t> window_;
    std::optional<std::uint32_t> suspended_;
    bool idleTimerDisabled_ = false;
};
