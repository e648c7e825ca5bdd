#pragma once

// One MIDI message as a byte list, with an optional position in beats and a time value.

#include "framework/Common/MIDI/VLMIDIStatus.hpp"
#include "framework/Common/MIDI/VLMIDISystemCommand.hpp"
#include "platform/coremidi/MIDIServices.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class VLMIDISysExCollector;
struct VLMIDIFileChunkEvent;

struct VLMIDIEvent {
    std::vector<std::uint8_t> data;        // status byte first, then its data bytes; may be empty
    std::optional<double> positionInBeats; // only events from MIDI-file data carry one
    std::uint64_t offset = 0;              // 0, a packet's time stamp, or the caller's value

    VLMIDIEvent() = default;
    // The normalised message: system bytes as given, channel data bytes masked
    // to seven bits, anything else no bytes. Any thread.
    VLMIDIEvent(std::span<const std::uint8_t> bytes, std::uint64_t offset);
    VLMIDIEvent(std::initializer_list<std::uint8_t> bytes, std::uint64_t offset)
        : VLMIDIEvent(std::span<const std::uint8_t>(bytes.begin(), bytes.size()), offset) {}
    // The event of a whole packet by its first bytes; a system-exclusive start
    // begins collecting in `sysEx`. The receiving thread.
    VLMIDIEvent(const MIDIPacket& packet, VLMIDISysExCollector& sysEx);

    static VLMIDIEvent noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    static VLMIDIEvent noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel);
    static VLMIDIEvent programChange(std::uint8_t program, std::uint8_t channel);
    static VLMIDIEvent controllerChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    // The event of a MIDI-file chunk event; none for empty data and meta events. Any thread.
    static std::optional<VLMIDIEvent> fromFileEvent(const VLMIDIFileChunkEvent& fileEvent);

    // One event per packet, each by the whole-packet constructor. The receiving thread.
    static std::vector<VLMIDIEvent> midiEventsFrom(const MIDIPacketList* list, VLMIDISysExCollector& sysEx);
    // The messages of one Bluetooth MIDI packet. Any thread.
    static std::vector<VLMIDIEvent> generateFrom(std::span<const std::uint8_t> bluetoothData);

    std::optional<VLMIDIStatus> status() const;
    std::optional<VLMIDISystemCommand> command() const;
    std::optional<std::uint8_t> channel() const;
    std::optional<std::uint8_t> noteNumber() const;
    std::optional<std::uint16_t> pitchbendAmount() const;
    int length() const { return static_cast<int>(data.size()); }
    // "Note On channel 0 - [144, 60, 100]", "Timing Clock - [248]", ... Any thread.
    std::string description() const;
    // `data` in pieces of at most 256 bytes (a multiple of 256 ends with an empty piece). Any thread.
    std::vector<std::vector<std::uint8_t>> internalPackets() const;

    bool operator==(const VLMIDIEvent&) const = default;
};
