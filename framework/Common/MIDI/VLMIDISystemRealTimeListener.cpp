/*
 * Turns start, continue and stop bytes into a transport state and passes each on to the observers.
 * The state is stored first, so an observer that asks the listener for it during the call sees the
 * new value.
 */
#include "framework/Common/MIDI/VLMIDISystemRealTimeListener.hpp"

#include "framework/Common/Internals/VLLog.hpp"

void VLMIDISystemRealTimeListener::receivedMIDISystemCommand(std::span<const std::uint8_t> data, std::uint64_t) {
    if (data.empty()) return;
    switch (data[0]) {
    case 0xFA:
        VLLogTo(VLLogCategory::midi(), OSLogType::info, "Incoming MMC [Start]");
        state_.store(SRTState::playing);
        observers_.forEach([this](VLMIDISystemRealTimeObserver& o) { o.startSRT(*this); });
        break;
    case 0xFB:
        VLLogTo(VLLogCategory::midi(), OSLogType::info, "Incoming MMC [Continue]");
        state_.store(SRTState::playing);
        observers_.forEach([this](VLMIDISystemRealTimeObserver& o) { o.continueSRT(*this); });
        break;
    case 0xFC:
        VLLogTo(VLLogCategory::midi(), OSLogType::info, "Incoming MMC [Stop]");
        // Only a stop while playing pauses; from paused or stopped the result is stopped.
        state_.store(state_.load() == SRTState::playing ? SRTState::paused : SRTState::stopped);
        observers_.forEach([this](VLMIDISystemRealTimeObserver& o) { o.stopSRT(*this); });
        break;
    default:
        break;
    }
}
