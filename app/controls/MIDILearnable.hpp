#pragma once

#include <cstdint>

// The protocol of the controls that take part in MIDI learn: the controller number
// assigned (255: none), whether learn mode is on, and whether the control waits for a
// controller. Main thread.
class MIDILearnable {
public:
    static constexpr std::uint8_t kNoController = 255;

    virtual ~MIDILearnable() = default;

    virtual std::uint8_t midiCC() const = 0;
    virtual void setMidiCC(std::uint8_t controller) = 0;
    virtual bool midiLearnMode() const = 0;
    virtual void setMidiLearnMode(bool on) = 0;
    virtual bool isActive() const = 0;
    virtual void setIsActive(bool active) = 0;
};
