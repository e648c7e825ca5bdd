#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"

#include "framework/Common/MIDI/VLMIDILog.hpp"

#include <string>

void VLMIDISysExCollector::start(std::span<const std::uint8_t> bytes) {
    velora_midi::logMIDI(OSLogType::info, "Starting to receive SysEx");
    receiving_ = true;
    bytes_.clear();
    append(bytes);
}

void VLMIDISysExCollector::stop() {
    velora_midi::logMIDI(OSLogType::info, "Done receiving SysEx");
    receiving_ = false;
}

bool VLMIDISysExCollector::append(std::span<const std::uint8_t> bytes) {
    if (bytes_.size() + bytes.size() > kMaxBytes) {
        velora_midi::logMIDI(OSLogType::error, "SysEx message longer than " + std::to_string(kMaxBytes) +
                                                   " bytes dropped");
        receiving_ = false;
        bytes_.clear();
        return false;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}
