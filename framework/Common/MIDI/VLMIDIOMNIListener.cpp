/*
 * Keeps the mode from controllers 125 and 124; a repeated value changes nothing and does not call
 * the hook.
 */
#include "framework/Common/MIDI/VLMIDIOMNIListener.hpp"

void VLMIDIOMNIListener::receivedMIDIController(std::uint8_t controller, std::uint8_t, std::uint8_t,
                                                std::uint64_t) {
    if ((controller == 125 && !omniMode_) || (controller == 124 && omniMode_)) {
        // Stored before the hook runs, so the hook sees the new mode.
        omniMode_ = controller == 125;
        omniStateChange();
    }
}
