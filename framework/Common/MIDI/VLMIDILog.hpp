#pragma once

// The MIDI layer's log calls: one place that writes the layer's messages in
// the "midi" (or "general") category at the info or error level.

#include "platform/foundation/OSLog.hpp"

#include <source_location>
#include <string_view>

namespace velora_midi {

// Writes `message` in the midi category. Any thread but the render thread.
void logMIDI(OSLogType type, std::string_view message,
             std::source_location location = std::source_location::current());
// Writes `message` in the general category. Any thread but the render thread.
void logGeneral(OSLogType type, std::string_view message,
                std::source_location location = std::source_location::current());

} // namespace velora_midi
