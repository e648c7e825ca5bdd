/*
 * Pass-through stage: the list arrives by value, so returning it moves the events, not copies
 * them.
 */
#include "framework/Common/MIDI/VLMIDITransformer.hpp"

#include "framework/Common/Internals/VLLog.hpp"

std::vector<VLMIDIEvent> VLMIDITransformer::transform(std::vector<VLMIDIEvent> eventList) {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "MIDI Transformer called");
    return eventList;
}
