#pragma once

#include <cstdint>

// The kit keyboard's receiver: the note number of each key that goes down or up.
// Main thread.
class VLKeyboardDelegate {
public:
    virtual ~VLKeyboardDelegate() = default;
    // A key went down through a touch (or the monophonic re-press).
    virtual void noteOn(std::uint8_t note) = 0;
    // A key went up through a touch, a monophonic press of another key, a touch
    // verification or a change of the polyphonic mode.
    virtual void noteOff(std::uint8_t note) = 0;
};
