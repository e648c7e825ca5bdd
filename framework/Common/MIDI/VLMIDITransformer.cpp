#include "framework/Common/MIDI/VLMIDITransformer.hpp"

#include "framework/Common/MIDI/VLMIDILog.hpp"

std::vector<VLMIDIEvent> VLMIDITransformer::transform(std::vector<VLMIDIEvent> eventList) {
    velora_midi::logMIDI(OSLogType::info, "MIDI Transformer called");
    return eventList;
}
