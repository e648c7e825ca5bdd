#pragma once

// The read path of one virtual destination: every packet of a list, in order, read as
// its sequence of events, each handed on in turn. A system-exclusive message is carried
// across packets in the destination's own collector. The parse storage is reused, so a
// warm reader allocates nothing per event. The receiving thread only.

#include "framework/Common/MIDI/VLMIDIEvent.hpp"
#include "framework/Common/MIDI/VLMIDIPacketIterator.hpp"
#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"

#include <cstddef>
#include <vector>

class VLMIDIDestinationReader {
public:
    // Calls `handle(event)` for each event of each packet of `list`. The receiving thread.
    template <class Handler>
    void read(const MIDIPacketList* list, Handler&& handle) {
        VLMIDIPacketListIterator packets(list);
        while (const MIDIPacket* packet = packets.next()) {
            const std::size_t count = VLMIDIPacketIterator::parse(*packet, sysEx_, events_);
            for (std::size_t i = 0; i < count; ++i) handle(static_cast<const VLMIDIEvent&>(events_[i]));
        }
    }

private:
    VLMIDISysExCollector sysEx_;
    std::vector<VLMIDIEvent> events_;
};
