/*
 * Maps status bytes to system commands and commands to display text. The accepted bytes are listed
 * one by one because the range 0xF0 to 0xFF has gaps, which a plain range check would let through.
 */
#include "framework/Common/MIDI/VLMIDISystemCommand.hpp"

std::optional<VLMIDISystemCommand> vlMIDISystemCommandFrom(std::uint8_t byte) {
    switch (byte) {
    // This list must match the enumerators; a command missing here would be reported as no
    // command.
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF6: case 0xF7:
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: case 0xFF:
        return static_cast<VLMIDISystemCommand>(byte);
    default:
        return std::nullopt;
    }
}

std::string description(VLMIDISystemCommand command) {
    switch (command) {
    case VLMIDISystemCommand::sysEx: return "SysEx Begin";
    case VLMIDISystemCommand::timeCodeQuarterFrame: return "Timecode Quater Frame";
    case VLMIDISystemCommand::songPosition: return "Song Position";
    case VLMIDISystemCommand::songSelect: return "Song Selection";
    case VLMIDISystemCommand::tuneRequest: return "Tune Request";
    case VLMIDISystemCommand::sysExEnd: return "SysEx End";
    case VLMIDISystemCommand::clock: return "Timing Clock";
    case VLMIDISystemCommand::start: return "Start";
    case VLMIDISystemCommand::continue_: return "Continue";
    case VLMIDISystemCommand::stop: return "Stop";
    case VLMIDISystemCommand::activeSensing: return "Active Sensing";
    case VLMIDISystemCommand::sysReset: return "System Reset";
    }
    // Only a value that is not an enumerator gets here, and its text is empty.
    return {};
}
