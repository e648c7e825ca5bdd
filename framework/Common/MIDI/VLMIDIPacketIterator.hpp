#pragma once

// A packet read as a sequence of events: each channel or system message at
// its own place, every byte read once and never past the packet's length,
// and a system-exclusive message carried across packets in the input's
// collector.

#include "framework/Common/MIDI/VLMIDIEvent.hpp"

#include <cstddef>
#include <optional>
#include <vector>

class VLMIDISysExCollector;

class VLMIDIPacketIterator {
public:
    // Reads `packet` (which must outlive the iterator) with `sysEx` as the
    // input's collecting state. The receiving thread.
    VLMIDIPacketIterator(const MIDIPacket& packet, VLMIDISysExCollector& sysEx) noexcept;

    // The next event; none when the packet is over. The receiving thread.
    std::optional<VLMIDIEvent> next();
    // Writes the next event into `event` (reusing its storage); false when the packet is over.
    bool next(VLMIDIEvent& event);

    // Every event of the packet into `events` from index 0, reusing the storage of
    // the elements there; returns how many were written. The receiving thread.
    static std::size_t parse(const MIDIPacket& packet, VLMIDISysExCollector& sysEx, std::vector<VLMIDIEvent>& events);

private:
    const std::uint8_t* bytes_;
    std::size_t length_;
    std::size_t position_ = 0;
    MIDITimeStamp timeStamp_;
    VLMIDISysExCollector& sysEx_;
};

// A packet list read as its packets, in order: as many as its count says. Any thread.
class VLMIDIPacketListIterator {
public:
    explicit VLMIDIPacketListIterator(const MIDIPacketList* list) noexcept;
    const MIDIPacket* next() noexcept;
    std::uint32_t count() const noexcept { return list_ ? list_->numPackets : 0; }

private:
    const MIDIPacketList* list_;
    const MIDIPacket* packet_ = nullptr;
    std::uint32_t index_ = 0;
};
