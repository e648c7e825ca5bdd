#pragma once

// The MIDI benchmarks' shared input: a packet list of note-ons, one per packet.

#include "platform/coremidi/MIDIInProcessBus.hpp"

#include <cstdint>
#include <vector>

namespace benchkit {

// `count` note-ons (notes 0 to 127 over and over, velocity 100) laid out in `storage`.
inline const MIDIPacketList* notePacketList(std::size_t count, std::vector<std::uint8_t>& storage) {
    std::vector<platform::MIDIBusPacket> packets;
    for (std::size_t i = 0; i < count; ++i) packets.push_back({0, {0x90, static_cast<std::uint8_t>(i % 128), 100}});
    return platform::MIDIInProcessBus::makePacketList(storage, packets);
}

} // namespace benchkit
