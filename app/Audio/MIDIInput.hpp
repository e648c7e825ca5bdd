#pragma once

#include <string>

// A MIDI source known to the instrument.
struct MIDIInput {
    std::string name;
    bool isOpen = false;
};
