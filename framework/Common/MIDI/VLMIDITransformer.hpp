#pragma once

// A stage of the input path that may rewrite the events of each packet
// before any listener sees them: shorter, longer, reordered or empty.

#include "framework/Common/MIDI/VLMIDIEvent.hpp"

#include <vector>

class VLMIDITransformer {
public:
    virtual ~VLMIDITransformer() = default;

    // The events to use instead of `eventList`; by default logs
    // "MIDI Transformer called" and returns the list unchanged. MIDI thread, once per packet.
    virtual std::vector<VLMIDIEvent> transform(std::vector<VLMIDIEvent> eventList);

    // Whether `other` is the same transformer (by default: the same object). Any thread.
    virtual bool isEqualTo(const VLMIDITransformer& other) const { return this == &other; }
};
