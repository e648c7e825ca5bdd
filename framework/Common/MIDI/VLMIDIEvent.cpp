/*
 * Builds MIDI messages from raw bytes, whole packets, MIDI-file events and Bluetooth data, and
 * reads fields back out of them. The byte-span constructor is the common gate: the factories,
 * fromFileEvent and generateFrom pass through it, so channel data bytes end up within seven bits.
 * The packet constructor copies bytes unmasked and shares a collector with its caller for
 * system-exclusive data. Input that forms no message leaves data empty, so the accessors test the
 * size before they read a byte.
 */
#include "framework/Common/MIDI/VLMIDIEvent.hpp"

#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunkEvent.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"

#include <algorithm>

namespace {

bool isChannelStatus(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xEF; }

std::string byteList(const std::vector<std::uint8_t>& bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(bytes[i]);
    }
    return text + "]";
}

} // namespace

VLMIDIEvent::VLMIDIEvent(std::span<const std::uint8_t> bytes, std::uint64_t offset) : offset(offset) {
    if (bytes.empty()) return;
    const std::uint8_t first = bytes[0];
    // System bytes are tested first and copied unmasked, because a system-exclusive message ends
    // in 0xF7, which a seven-bit mask would turn into 0x77.
    if (vlMIDISystemCommandFrom(first)) {
        data.assign(bytes.begin(), bytes.end());
    } else if (isChannelStatus(first)) {
        data.resize(bytes.size());
        data[0] = first;
        // The mask keeps a data byte from looking like a status byte: 200 becomes 72.
        for (std::size_t i = 1; i < bytes.size(); ++i) data[i] = bytes[i] & 0x7F;
    } else if (auto metaType = vlMIDIMetaEventTypeFrom(first)) {
        // A meta type is only logged; data stays empty.
        VLLogTo(VLLogCategory::midi(), OSLogType::info, "is meta event " + ::description(*metaType));
    }
}

VLMIDIEvent::VLMIDIEvent(const MIDIPacket& packet, VLMIDISysExCollector& sysEx) : offset(packet.timeStamp) {
    const std::uint8_t* bytes = MIDIPacketData(&packet);
    const std::size_t count = packet.length;
    if (count == 0) return;
    const std::uint8_t first = bytes[0];
    // The smaller of the wanted and the present length is copied, so a short packet is never read
    // past its end.
    auto take = [&](std::size_t wanted) { data.assign(bytes, bytes + std::min(wanted, count)); };
    if (first < 0xF0) {
        take(3);
        return;
    }
    switch (first) {
    case 0xF1: case 0xF3: take(2); break;
    case 0xF2: take(3); break;
    case 0xF6: case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: case 0xFF: take(1); break;
    case 0xF0: {
        sysEx.start(std::span<const std::uint8_t>(bytes, count));
        // The message is complete only if 0xF7 lies in this same packet. Then data runs up to and
        // including that byte and the collector is stopped; otherwise data stays empty and the
        // collector is left started.
        const std::uint8_t* end = std::find(bytes, bytes + count, std::uint8_t{0xF7});
        if (end != bytes + count) {
            data.assign(bytes, end + 1);
            sysEx.stop();
        }
        break;
    }
    default: break; // 0xF7, 0xF4, 0xF5, 0xF9, 0xFD: no bytes
    }
}

// The channel must be 0 to 15 here and in the factories below, as it is added to the status byte:
// 0x90 + 16 would give 0xA0, a different kind of message.
VLMIDIEvent VLMIDIEvent::noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) {
    return VLMIDIEvent({static_cast<std::uint8_t>(0x90 + channel), note, velocity}, 0);
}

VLMIDIEvent VLMIDIEvent::noteOff(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) {
    return VLMIDIEvent({static_cast<std::uint8_t>(0x80 + channel), note, velocity}, 0);
}

VLMIDIEvent VLMIDIEvent::programChange(std::uint8_t program, std::uint8_t channel) {
    return VLMIDIEvent({static_cast<std::uint8_t>(0xC0 + channel), program}, 0);
}

VLMIDIEvent VLMIDIEvent::controllerChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) {
    return VLMIDIEvent({static_cast<std::uint8_t>(0xB0 + channel), controller, value}, 0);
}

std::optional<VLMIDIEvent> VLMIDIEvent::fromFileEvent(const VLMIDIFileChunkEvent& fileEvent) {
    std::vector<std::uint8_t> bytes;
    // A file event under running status does not repeat its status byte, so it is put back in
    // front before the bytes are read as a message.
    if (fileEvent.runningStatus) bytes.push_back(fileEvent.runningStatus->byte);
    auto rest = fileEvent.computedData();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    // In a MIDI file 0xFF opens a meta event, while on the wire the same byte is a system reset;
    // it must not reach the constructor as a system command.
    if (bytes.empty() || bytes[0] == 0xFF) return std::nullopt;
    VLMIDIEvent event(bytes, 0);
    // Ticks become beats by division: position 720 at 480 ticks per beat is 1.5. For other time
    // formats or a zero division the position stays unset.
    if (fileEvent.timeFormat == MIDITimeFormat::ticksPerBeat && fileEvent.timeDivision != 0)
        event.positionInBeats = static_cast<double>(fileEvent.position()) / static_cast<double>(fileEvent.timeDivision);
    return event;
}

std::vector<VLMIDIEvent> VLMIDIEvent::midiEventsFrom(const MIDIPacketList* list, VLMIDISysExCollector& sysEx) {
    std::vector<VLMIDIEvent> events;
    if (!list) return events;
    const MIDIPacket* packet = list->packet;
    for (std::uint32_t i = 0; i < list->numPackets; ++i) {
        events.emplace_back(*packet, sysEx);
        // Packets vary in length, so the next one is found from the current one and not by array
        // index.
        packet = MIDIPacketNext(packet);
    }
    return events;
}

// The first two bytes are the packet's header and time stamp, and parsing starts at the third. For
// example 80 80 90 3C 64 81 3E 64 (hex) gives two note-ons, [144, 60, 100] and [144, 62, 100]: 81
// is skipped as a time stamp, and 3E reuses the status 90.
std::vector<VLMIDIEvent> VLMIDIEvent::generateFrom(std::span<const std::uint8_t> bluetoothData) {
    std::vector<VLMIDIEvent> events;
    if (bluetoothData.size() < 3 || (bluetoothData[1] & 0x80) == 0) return events;
    std::uint8_t runningStatus = 0;
    std::vector<std::uint8_t> message;
    bool timeStampMayCome = false;
    for (std::size_t i = 2; i < bluetoothData.size(); ++i) {
        const std::uint8_t c = bluetoothData[i];
        // A time stamp has its high bit set just like a status byte, so position tells them apart:
        // the first high byte after a finished message is taken as the time stamp.
        if (c >= 0x80 && timeStampMayCome) {
            timeStampMayCome = false;
            continue;
        }
        if (c >= 0x80) {
            runningStatus = c;
            message.push_back(c);
        } else {
            // A data byte with no message begun means running status, so the last status byte is
            // supplied first.
            if (message.empty()) message.push_back(runningStatus);
            message.push_back(c);
        }
        if ((runningStatus != 0xF0 && message.size() == 3) || c == 0xF7) {
            events.emplace_back(message, 0);
            message.clear();
            timeStampMayCome = true;
        }
    }
    return events;
}

std::optional<VLMIDIStatus> VLMIDIEvent::status() const {
    if (data.empty()) return std::nullopt;
    return VLMIDIStatus::fromByte(data[0]);
}

std::optional<VLMIDISystemCommand> VLMIDIEvent::command() const {
    // 0xFF is left out here so that description() can go on to try it as a meta event.
    if (data.empty() || data[0] == 0xFF) return std::nullopt;
    return vlMIDISystemCommandFrom(data[0]);
}

std::optional<std::uint8_t> VLMIDIEvent::channel() const {
    if (data.empty() || !isChannelStatus(data[0])) return std::nullopt;
    return static_cast<std::uint8_t>(data[0] & 0x0F);
}

std::optional<std::uint8_t> VLMIDIEvent::noteNumber() const {
    if (data.size() < 2) return std::nullopt;
    const std::uint8_t type = data[0] >> 4;
    // Note-off and note-on pass, including a note-on with velocity 0; polyphonic aftertouch also
    // carries a note but gives none.
    if (type != 0x8 && type != 0x9) return std::nullopt;
    return data[1];
}

std::optional<std::uint16_t> VLMIDIEvent::pitchbendAmount() const {
    if (data.size() < 3 || (data[0] >> 4) != 0xE) return std::nullopt;
    // The low seven bits come first: 0 and 64 give 8192, the centre, and 127 and 127 give the
    // maximum, 16383.
    return static_cast<std::uint16_t>(data[1] + 128 * data[2]);
}

std::string VLMIDIEvent::description() const {
    // The range test comes first because the optional is dereferenced unchecked; it relies on
    // fromByte giving a status for 0x80 to 0xEF.
    if (!data.empty() && isChannelStatus(data[0]))
        return VLMIDIStatus::fromByte(data[0])->description() + " - " + byteList(data);
    if (auto systemCommand = command()) return ::description(*systemCommand) + " - " + byteList(data);
    if (auto meta = VLMIDIMetaEvent::fromData(data)) return meta->description() + " - " + byteList(data);
    return "Unhandled event " + byteList(data);
}

std::vector<std::vector<std::uint8_t>> VLMIDIEvent::internalPackets() const {
    std::vector<std::vector<std::uint8_t>> pieces;
    // 300 bytes give pieces of 256 and 44. The test is <= and not <, so empty data still gives one
    // piece, an empty one.
    for (std::size_t start = 0; start <= data.size(); start += 256) {
        const std::size_t end = std::min(start + 256, data.size());
        pieces.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start),
                            data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return pieces;
}
