#pragma once

#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cstdint>
#include <memory>
#include <string>

// An engine node hosting an instrument unit: every unit of type 'aumu' is instantiated as
// one. Notes and controller messages sent to it reach its unit as MIDI render events at the
// first frame of the unit's next render cycle; `MusicDeviceMIDIEvent` on `audioUnit()`
// places one at a later frame.
//
// Every send returns false, and sends nothing, for a channel above 15, a data byte above
// 127 (a pitch bend above 16383) or a full event queue. Any thread, the render thread too;
// lock-free.
class AVAudioUnitMIDIInstrument : public AVAudioUnit {
public:
    // A node hosting the instrument `unit`. Control thread.
    explicit AVAudioUnitMIDIInstrument(std::shared_ptr<AUAudioUnit> unit) : AVAudioUnit(std::move(unit)) {}

    // Note on (0x90) with the velocity; note off (0x80) with velocity 0.
    bool startNote(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) noexcept;
    bool stopNote(std::uint8_t note, std::uint8_t channel) noexcept;

    // Control change (0xB0), polyphonic (0xA0) and channel (0xD0) pressure.
    bool sendController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) noexcept;
    bool sendPressureForKey(std::uint8_t key, std::uint8_t value, std::uint8_t channel) noexcept;
    bool sendPressure(std::uint8_t pressure, std::uint8_t channel) noexcept;

    // Pitch bend (0xE0) of 0 to 16383, 8192 the centre, sent as its low and high seven bits.
    bool sendPitchBend(std::uint16_t pitchbend, std::uint8_t channel) noexcept;

    // Any message of three or two bytes, status first.
    bool sendMIDIEvent(std::uint8_t midiStatus, std::uint8_t data1, std::uint8_t data2) noexcept;
    bool sendMIDIEvent(std::uint8_t midiStatus, std::uint8_t data1) noexcept;

    std::string description() const override { return "AVAudioUnitMIDIInstrument"; }

private:
    bool sendChannelMessage(std::uint8_t kind, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2) noexcept;
};
