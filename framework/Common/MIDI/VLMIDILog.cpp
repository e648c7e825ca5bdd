/*
 * Hands each message to one of two function-local static logs that share a subsystem and differ in
 * category. Each is built on first use, which C++ guarantees happens once even when threads race.
 */
#include "framework/Common/MIDI/VLMIDILog.hpp"

namespace velora_midi {

namespace {
const OSLog& midiLog() {
    static const OSLog log("org.velora.framework", "midi");
    return log;
}
const OSLog& generalLog() {
    static const OSLog log("org.velora.framework", "general");
    return log;
}
} // namespace

void logMIDI(OSLogType type, std::string_view message, std::source_location) {
    os_log_message(midiLog(), type, message);
}

void logGeneral(OSLogType type, std::string_view message, std::source_location) {
    os_log_message(generalLog(), type, message);
}

} // namespace velora_midi
