#pragma once

#include <array>

namespace VeloraCore {

// Key and sustain-pedal bookkeeping of a polyphonic instrument: which keys are down, which notes still
// sound, and whether the pedal holds them.
//
// Owned by an instrument core and called on its render thread. Note numbers outside 0 … 127 are ignored.
class SustainPedalLogic {
public:
    static constexpr unsigned kNoteCount = 128;

    SustainPedalLogic() = default;

    // Registers a key press; true when the note should be stopped before it is played again (the pedal
    // is down and the key was already held). Render thread.
    bool keyDownAction(unsigned note) noexcept;
    // Registers a key release; true when the note should stop now (the pedal is up). Render thread.
    bool keyUpAction(unsigned note) noexcept;

    // Render thread.
    void pedalDown() noexcept { pedalPressed = true; }
    // Render thread.
    void pedalUp() noexcept { pedalPressed = false; }
    // Lifts the pedal after calling `release(note)` for every note that sounds only because the pedal holds
    // it, in note order. Render thread.
    template <class Release>
    void pedalUpReleasing(Release&& release) noexcept {
        for (unsigned note = 0; note < kNoteCount; ++note) {
            if (isNoteSustaining(note)) {
                release(note);
            }
        }
        pedalUp();
    }

    // The note sounds only because the pedal holds it. Render thread.
    bool isNoteSustaining(unsigned note) const noexcept;
    // Any key is physically down. Render thread.
    bool isAnyKeyDown() const noexcept;
    // The lowest held key, or -1. Render thread.
    int firstKeyDown() const noexcept;

    std::array<bool, kNoteCount> keyHeld{};    // the key is physically down
    std::array<bool, kNoteCount> noteActive{}; // started and not finished while the pedal was up
    bool pedalPressed = false;                 // the sustain pedal is down
};

} // namespace VeloraCore
