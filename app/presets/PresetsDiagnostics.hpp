#pragma once

#include <string_view>

// Writes one diagnostic line of the presets and settings code on standard output: "deboog: "
// and `text`. Any thread except the render thread.
void presetsDiagnostic(std::string_view text);
