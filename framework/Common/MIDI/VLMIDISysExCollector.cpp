/*
 * Gathers the bytes of one message at a time: start clears the buffer, append extends it, and stop
 * only lowers the flag so the bytes can still be read.
 */
#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <string>

void VLMIDISysExCollector::start(std::span<const std::uint8_t> bytes) {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Starting to receive SysEx");
    receiving_ = true;
    bytes_.clear();
    // The flag is raised before this call because an oversized first piece must be able to lower
    // it again.
    append(bytes);
}

void VLMIDISysExCollector::stop() {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Done receiving SysEx");
    receiving_ = false;
}

bool VLMIDISysExCollector::append(std::span<const std::uint8_t> bytes) {
    if (bytes_.size() + bytes.size() > kMaxBytes) {
        VLLogTo(VLLogCategory::midi(), OSLogType::error, "SysEx message longer than " + std::to_string(kMaxBytes) +
                                                   " bytes dropped");
        receiving_ = false;
        bytes_.clear();
        return false;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}
