#pragma once

#include <string>
#include <vector>

// Starts a desktop helper program (`xdg-open`, `xdg-email`, `xdg-screensaver`) with the given
// arguments, straight from the program without a shell, found on PATH, and reaps it in the
// background. False, with a diagnostic line, when it cannot be started. Main thread.
bool launchProgram(const std::vector<std::string>& arguments);

// True when `program` is an executable file on PATH. Any thread.
bool programOnPath(const std::string& program);
