#pragma once

// A MIDI instrument that makes no sound: a silent mixer node stands for it in the graph, and
// every note, controller, aftertouch and pitch-wheel message that reaches it becomes one call
// of its callback with the three bytes of the MIDI message. Program changes call nothing.
//
// The callback runs on the thread of the operation: the MIDI receive thread for messages at
// the destination, the caller's thread for direct calls. It may be replaced while messages
// flow; a call in progress finishes with the callback it started with.

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AVAudioMixerNode;

class VLMIDICallbackInstrument : public VLMIDIInstrument {
public:
    using Callback = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    // An instrument with a private destination named `midiInputName` (or the base's default)
    // and `callback` (may be empty). Its mixer node is attached to the shared engine. Control thread.
    static std::shared_ptr<VLMIDICallbackInstrument> create(std::optional<std::string> midiInputName,
                                                            Callback callback);

    // Any thread.
    Callback callback() const;
    void setCallback(Callback callback);

    // 0x90 + channel, note, velocity.
    void start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset) override;
    // 0x80 + channel, note, 0.
    void stop(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset) override;
    using VLMIDIInstrument::stop;
    // 0xB0 + channel, controller, value.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    // 0xA0 + channel, note, pressure.
    void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    // 0xD0 + channel, pressure, 0.
    void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, std::optional<MIDIUniqueID> portID,
                                std::uint64_t offset) override;
    // 0xE0 + channel, then the 14-bit value as MIDI sends it: low seven bits, high seven bits.
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;

private:
    explicit VLMIDICallbackInstrument(std::optional<std::string> midiInputName);
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const;

    std::atomic<std::shared_ptr<const Callback>> callback_;
};
