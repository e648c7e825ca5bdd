/*
 * Keeps the mode from controllers 126 and 127 and reports real changes only: a second 126 while
 * already mono does nothing.
 */
#include "framework/Common/MIDI/VLMIDIMonoPolyListener.hpp"

void VLMIDIMonoPolyListener::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t,
                                                    std::uint64_t) {
    if ((controller == 126 && !monoMode_) || (controller == 127 && monoMode_)) {
        monoMode_ = controller == 126;
        // Runs after the store, so the hook reads the new mode.
        monoPolyChange();
    }
}
