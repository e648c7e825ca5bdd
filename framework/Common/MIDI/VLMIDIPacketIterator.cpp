/*
 * Splits one MIDI packet into events and walks a packet list. The iterator keeps a read position
 * within the packet, while an unfinished system-exclusive message lives in the collector passed
 * in, so packets of one input must be parsed in order with the same collector. If the collector is
 * receiving, the bytes go to it first; otherwise the status byte decides the size of the message.
 * A false result means the packet is over, even if a system-exclusive message is still open.
 */
#include "framework/Common/MIDI/VLMIDIPacketIterator.hpp"

#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"

#include <algorithm>

namespace {

// Writes a channel or common message, masking its data bytes as the byte-list constructor does.
void setMessage(VLMIDIEvent& event, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
    // The count must be at least 1, because the status byte is written to index 0 unconditionally.
    event.data.resize(count);
    event.data[0] = bytes[0];
    const bool channel = bytes[0] < 0xF0;
    for (std::size_t i = 1; i < count; ++i) event.data[i] = channel ? (bytes[i] & 0x7F) : bytes[i];
    event.positionInBeats.reset();
    event.offset = offset;
}

} // namespace

VLMIDIPacketIterator::VLMIDIPacketIterator(const MIDIPacket& packet, VLMIDISysExCollector& sysEx) noexcept
    : bytes_(MIDIPacketData(&packet)), length_(packet.length), timeStamp_(packet.timeStamp), sysEx_(sysEx) {}

std::optional<VLMIDIEvent> VLMIDIPacketIterator::next() {
    VLMIDIEvent event;
    if (!next(event)) return std::nullopt;
    return event;
}

// For the bytes 90 3C 64 F8 the first call takes three bytes and moves the position to 3, the
// second takes the clock byte, and the third finds position 4 equal to the length and returns
// false.
bool VLMIDIPacketIterator::next(VLMIDIEvent& event) {
    if (position_ >= length_) return false;
    const std::uint8_t* const end = bytes_ + length_;

    if (sysEx_.isReceiving()) {
        // Continuation: the bytes up to and including the first end byte join
        // the message; what follows is read as messages of its own.
        const std::uint8_t* from = bytes_ + position_;
        const std::uint8_t* stop = std::find(from, end, std::uint8_t{0xF7});
        if (stop == end) {
            sysEx_.append(std::span<const std::uint8_t>(from, end));
            position_ = length_;
            return false;
        }
        // The position moves past the end byte before the append, so that a failed append can
        // carry on with the bytes after it.
        position_ = static_cast<std::size_t>(stop + 1 - bytes_);
        // A failed append has already ended receiving, so the recursive call reads the rest of the
        // packet as ordinary messages and cannot come back to this branch.
        if (!sysEx_.append(std::span<const std::uint8_t>(from, stop + 1))) return position_ < length_ && next(event);
        event.data.assign(sysEx_.bytes().begin(), sysEx_.bytes().end());
        event.positionInBeats.reset();
        event.offset = timeStamp_;
        sysEx_.stop();
        return true;
    }

    const std::size_t start = position_;
    const std::uint8_t status = bytes_[position_++];
    std::size_t size = 0;
    if (status >= 0x80 && status <= 0xEF) {
        const std::uint8_t type = status >> 4;
        size = (type == 0xC || type == 0xD) ? 2 : 3;
    } else if (status == 0xF1 || status == 0xF3) {
        size = 2;
    } else if (status == 0xF2) {
        size = 3;
    }
    if (size > 0) {
        // Checking against the length before the copy keeps setMessage from reading beyond the
        // packet.
        if (start + size > length_) { // cut short: dropped, and the packet is over
            position_ = length_;
            return false;
        }
        // Channel messages and 0xF1 to 0xF3 carry offset 0, unlike the other events, which carry
        // the packet's time stamp.
        setMessage(event, bytes_ + start, size, 0);
        position_ = start + size;
        return true;
    }

    switch (status) {
    case 0xF0: {
        const std::uint8_t* from = bytes_ + start;
        const std::uint8_t* stop = std::find(from, end, std::uint8_t{0xF7});
        event.positionInBeats.reset();
        event.offset = timeStamp_;
        if (stop == end) {
            sysEx_.start(std::span<const std::uint8_t>(from, end));
            // The opening of an unfinished message is still reported, as an event without data;
            // the whole message follows from the call that finds its end byte.
            event.data.clear();
            position_ = length_;
            return true;
        }
        sysEx_.start(std::span<const std::uint8_t>(from, stop + 1));
        event.data.assign(from, stop + 1);
        sysEx_.stop();
        position_ = static_cast<std::size_t>(stop + 1 - bytes_);
        return true;
    }
    case 0xF6: case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: case 0xFF:
        event.data.assign(1, status);
        event.positionInBeats.reset();
        event.offset = timeStamp_;
        return true;
    case 0xF7: // an end byte with no message open carries nothing
        event.data.clear();
        event.positionInBeats.reset();
        event.offset = timeStamp_;
        return true;
    default: // a data byte or an undefined system byte: the packet is over
        position_ = length_;
        return false;
    }
}

std::size_t VLMIDIPacketIterator::parse(const MIDIPacket& packet, VLMIDISysExCollector& sysEx,
                                        std::vector<VLMIDIEvent>& events) {
    VLMIDIPacketIterator iterator(packet, sysEx);
    std::size_t count = 0;
    while (true) {
        // The vector grows only when its elements are used up, and the final call that returns
        // false needs a slot too. It can therefore end up longer than the returned count, and
        // elements from that index on are not part of this packet.
        if (count == events.size()) events.emplace_back();
        if (!iterator.next(events[count])) break;
        ++count;
    }
    return count;
}

VLMIDIPacketListIterator::VLMIDIPacketListIterator(const MIDIPacketList* list) noexcept : list_(list) {}

const MIDIPacket* VLMIDIPacketListIterator::next() noexcept {
    if (!list_ || index_ >= list_->numPackets) return nullptr;
    // Packets vary in length, so each one is found from the one before. Stepping on only when
    // asked avoids computing an address past the last packet.
    packet_ = index_ == 0 ? list_->packet : MIDIPacketNext(packet_);
    ++index_;
    return packet_;
}
