#pragma once

#include <cstdint>

namespace pixtorn {

// The receiver of the on-screen keyboard's notes: note-on with velocity and channel,
// note-off and the end of an all-notes-off. It is the application's own type, apart from
// the framework kit's keyboard delegate of the same name. Main thread.
class VLKeyboardDelegate {
public:
    virtual ~VLKeyboardDelegate() = default;
    // A key became sounding.
    virtual void noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) = 0;
    // A sounding key was released.
    virtual void noteOff(std::uint8_t note, std::uint8_t channel) = 0;
    // Sent once, after the note-offs of an all-notes-off.
    virtual void allNotesOff() = 0;
};

} // namespace pixtorn
