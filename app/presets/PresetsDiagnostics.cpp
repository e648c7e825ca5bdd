/*
 * Builds the complete line first, so the console receives it in one call.
 */
#include "app/presets/PresetsDiagnostics.hpp"

#include "platform/foundation/Console.hpp"

#include <string>

void presetsDiagnostic(std::string_view text) {
    std::string line = "deboog: ";
    line += text;
    line += '\n';
    platform::writeToConsole(line);
}
