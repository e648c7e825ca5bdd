#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts a desktop helper program (`xdg-open`, `xdg-email`, `xdg-screensaver`) with the given
// arguments, straight from the program without a shell, found on PATH, and reaps it in the
// background; `ended` (when given) then hears its exit status (-1 when a signal ended it) on
// the main queue. False, with a diagnostic line, when it cannot be started (and `ended` is
// not called). Main thread.
bool launchProgram(const std::vector<std::string>& arguments, std::function<void(int status)> ended = {});

// True when `program` is an executable file on PATH. Any thread.
bool programOnPath(const std::string& program);
