#pragma once

// The receiver interface of the MIDI object: one operation per kind of
// channel message, one for system messages and three for the service's
// set-up notifications. Every operation has a default, so a receiver
// overrides only what it needs.
//
// Operations 1 to 8 run on the MIDI receive thread, synchronously, one event
// after the other; the notification operations run on the thread the service
// uses for notifications (the same receive thread).

#include "platform/coremidi/MIDIServices.hpp"

#include <cstdint>
#include <optional>
#include <span>

class VLMIDIListener {
public:
    virtual ~VLMIDIListener() = default;

    // Status 0x90-0x9F (velocity 0 included). MIDI thread.
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0x80-0x8F. MIDI thread.
    virtual void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                     std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0xB0-0xBF. MIDI thread.
    virtual void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                        std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0xA0-0xAF (polyphonic aftertouch). MIDI thread.
    virtual void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                        std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0xD0-0xDF (channel aftertouch). MIDI thread.
    virtual void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel,
                                        std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0xE0-0xEF, the 14-bit value. MIDI thread.
    virtual void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                        std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // Status 0xC0-0xCF. MIDI thread.
    virtual void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel,
                                           std::optional<MIDIUniqueID> portID, std::uint64_t offset);
    // First byte 0xF0-0xF3, 0xF6-0xF8, 0xFA-0xFC or 0xFE: the whole message. MIDI thread.
    virtual void receivedMIDISystemCommand(std::span<const std::uint8_t> data, std::optional<MIDIUniqueID> portID,
                                           std::uint64_t offset);
    // The MIDI set-up changed. Notification thread.
    virtual void receivedMIDISetupChange();
    // A property changed; logs "MIDI Property Has Changed." by default. Notification thread.
    virtual void receivedMIDIPropertyChange(const MIDIObjectPropertyChangeNotification& propertyChangeInfo);
    // Any other notification; logs "MIDI Notification received." by default. Notification thread.
    virtual void receivedMIDINotification(const MIDINotification& notification);

    // Whether `other` is the same receiver (by default: the same object). Any thread.
    virtual bool isEqualTo(const VLMIDIListener& other) const { return this == &other; }
};
