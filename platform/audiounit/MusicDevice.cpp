#include "platform/audiounit/MusicDevice.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"

namespace {

// Bytes of a message with this status, the status included; 0 for one not sent this way.
std::int64_t messageLength(std::uint32_t status) noexcept {
    if (status < 0x80 || status > 0xFF) return 0;
    if (status < 0xF0) {
        const std::uint32_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3; // program change and channel pressure: one data byte
    }
    switch (status) {
    case 0xF0:
    case 0xF7: return 0; // system exclusive
    case 0xF1:           // time code quarter frame
    case 0xF3: return 2; // song select
    case 0xF2: return 3; // song position
    default: return 1;   // tune request and real-time messages
    }
}

} // namespace

OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, std::uint32_t inStatus, std::uint32_t inData1,
                              std::uint32_t inData2, std::uint32_t inOffsetSampleFrame) {
    if (inUnit == nullptr || inUnit->unit == nullptr) return AUStatus::paramErr;
    const std::int64_t length = messageLength(inStatus);
    if (length == 0) return AUStatus::paramErr;
    if ((length > 1 && inData1 > 0x7F) || (length > 2 && inData2 > 0x7F)) return AUStatus::paramErr;
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(inStatus), static_cast<std::uint8_t>(inData1),
                                   static_cast<std::uint8_t>(inData2)};
    const AUEventSampleTime time = AUEventSampleTimeImmediate + static_cast<AUEventSampleTime>(inOffsetSampleFrame);
    return inUnit->unit->scheduleMIDIEvent(time, 0, length, bytes) ? noErr : AUStatus::cannotDoInCurrentContext;
}
