/*
 * Keeps two flags per note, key held and note active, so that a note sounding on under the pedal
 * can be told from one whose key is still down.
 */
#include "framework/core/Sampler/SustainPedalLogic.hpp"

namespace VeloraCore {

bool SustainPedalLogic::keyDownAction(unsigned note) noexcept {
    if (note >= kNoteCount) {
        return false;
    }
    bool stopFirst = false;
    // A second press without a release in between; with the pedal up it merely sets the flags
    // again.
    if (pedalPressed && keyHeld[note]) {
        stopFirst = true;
    } else {
        keyHeld[note] = true;
    }
    noteActive[note] = true;
    return stopFirst;
}

bool SustainPedalLogic::keyUpAction(unsigned note) noexcept {
    if (note >= kNoteCount) {
        return false;
    }
    // Under the pedal the note stays active, which is what `isNoteSustaining` looks for.
    if (!pedalPressed) {
        noteActive[note] = false;
    }
    keyHeld[note] = false;
    return !pedalPressed;
}

bool SustainPedalLogic::isNoteSustaining(unsigned note) const noexcept {
    return note < kNoteCount && noteActive[note] && !keyHeld[note];
}

bool SustainPedalLogic::isAnyKeyDown() const noexcept {
    for (bool held : keyHeld) {
        if (held) {
            return true;
        }
    }
    return false;
}

int SustainPedalLogic::firstKeyDown() const noexcept {
    for (unsigned note = 0; note < kNoteCount; ++note) {
        if (keyHeld[note]) {
            return static_cast<int>(note);
        }
    }
    return -1;
}

} // namespace VeloraCore
