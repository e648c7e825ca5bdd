#pragma once

// The in-process MIDI bus: the backend for machines without a sequencer or a
// JACK server, and the place where tests play the part of other programs.
//
// Other programs' sources and destinations are created here with names,
// unique ids and properties; packet lists are injected into sources with
// chosen time stamps; what reaches a destination (or leaves one of our
// virtual sources) is recorded and can be read back.

#include "platform/coremidi/MIDIServices.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One packet as recorded on the bus.
struct MIDIBusPacket {
    MIDITimeStamp timeStamp = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const MIDIBusPacket&) const = default;
};

class MIDIInProcessBus {
public:
    // Switches the MIDI service to the bus, disposing of every object. Control thread.
    static void activate();

    // A source or destination of another program. A unique id of 0 keeps the derived one. Control thread.
    static MIDIEndpointRef createSource(const std::string& name, MIDIUniqueID uniqueID = 0,
                                        const std::map<std::string, std::string>& properties = {});
    static MIDIEndpointRef createDestination(const std::string& name, MIDIUniqueID uniqueID = 0,
                                             const std::map<std::string, std::string>& properties = {});
    static void removeEndpoint(MIDIEndpointRef endpoint);

    // Sends packets from another program's source (to every port connected to it). Any thread.
    static void inject(MIDIEndpointRef source, const MIDIPacketList* list);
    static void inject(MIDIEndpointRef source, const std::vector<MIDIBusPacket>& packets);
    // Sends packets from another program to one of our virtual destinations. Any thread.
    static void sendToVirtualDestination(MIDIEndpointRef destination, const std::vector<MIDIBusPacket>& packets);

    // Packets that reached another program's destination, or left one of our
    // virtual sources, in order. Any thread.
    static std::vector<MIDIBusPacket> sent(MIDIEndpointRef endpoint);
    static void clearSent();

    // Waits until the receive thread has delivered everything queued. Control thread.
    static bool waitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // Builds a packet list of the given packets (the storage owns the bytes). Any thread.
    static const MIDIPacketList* makePacketList(std::vector<std::uint8_t>& storage,
                                                const std::vector<MIDIBusPacket>& packets);
    // The packets of a list. Any thread.
    static std::vector<MIDIBusPacket> packetsOf(const MIDIPacketList* list);
};

} // namespace platform
