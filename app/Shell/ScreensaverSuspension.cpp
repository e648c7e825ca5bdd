/*
 * Turns two inputs, the window and the idle-timer flag, into paired suspend and resume commands,
 * remembering the window that was suspended apart from the current one so that the resume names
 * the right window.
 */
#include "app/Shell/ScreensaverSuspension.hpp"

#include "app/Shell/ProgramLauncher.hpp"

#include <cstdio>

ScreensaverSuspension::ScreensaverSuspension(Launcher launcher) : launcher_(std::move(launcher)) {}

ScreensaverSuspension::~ScreensaverSuspension() { resume(); }

std::string ScreensaverSuspension::windowArgument(std::uint32_t window) {
    // The longest result is "0x", eight digits and the terminator, 11 bytes; window 41943043 gives
    // "0x2800003".
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(window));
    return text;
}

void ScreensaverSuspension::setWindow(std::optional<std::uint32_t> window) {
    if (window == window_) return;
    // Has to come before the suspend below, which returns early while suspended_ still holds the
    // old window.
    resume();
    window_ = window;
    if (idleTimerDisabled_) suspend();
}

void ScreensaverSuspension::setIdleTimerDisabled(bool disabled) {
    idleTimerDisabled_ = disabled;
    if (disabled)
        suspend();
    else
        resume();
}

void ScreensaverSuspension::suspend() {
    if (suspended_ || !window_) return;
    // When the command reports failure suspended_ stays empty, so no resume is sent for it and a
    // later request tries again.
    if (run("suspend", *window_)) suspended_ = window_;
}

void ScreensaverSuspension::resume() {
    if (!suspended_) return;
    run("resume", *suspended_);
    suspended_.reset();
}

bool ScreensaverSuspension::run(const char* verb, std::uint32_t window) {
    const std::vector<std::string> command{"xdg-screensaver", verb, windowArgument(window)};
    return launcher_ ? launcher_(command) : launchProgram(command);
}
