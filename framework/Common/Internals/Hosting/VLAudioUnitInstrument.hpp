#pragma once

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// A framework node playing a hosted instrument unit: notes from its play and stop calls and
// from MIDI at its virtual input reach the unit through the platform instrument's note and
// controller calls. Forwarding runs on the calling thread (the MIDI thread for MIDI input);
// with no instrument set, a call logs "no midiInstrument exists" and sends nothing.
class VLAudioUnitInstrument : public VLMIDIInstrument {
public:
    // A node of the unit: attached to the shared engine, named after the unit, not connected.
    // Control thread.
    static std::shared_ptr<VLAudioUnitInstrument> create(const std::shared_ptr<AVAudioUnitMIDIInstrument>& audioUnit);

    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLMIDIInstrument::play;
    // Stops the note on every channel it was started on and not stopped since (channel 0 when
    // it was not started through this node).
    void stop(std::uint8_t noteNumber) override;
    void stop(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset) override;

    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, std::optional<MIDIUniqueID> portID,
                                std::uint64_t offset) override;
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;

private:
    VLAudioUnitInstrument() : VLMIDIInstrument(std::nullopt) {}
    std::shared_ptr<AVAudioUnitMIDIInstrument> instrument() const;

    // Per note: a bit for each channel the note sounds on.
    std::array<std::atomic<std::uint16_t>, 128> soundingChannels_{};
};
