/*
 * Lays out and measures packet lists in memory the caller owns, and passes every other service
 * call to the one MIDIServer of the process. The packet list functions are pure address arithmetic
 * and never touch the server. A list is built by Init, then by Add calls that each take the
 * pointer the previous call returned. The remaining functions fetch the shared server on each
 * call, so the first of them may also start the backend, and they hand back the server's status
 * codes unchanged.
 */
#include "platform/coremidi/MIDIServices.hpp"

#include "platform/coremidi/MIDIServer.hpp"

#include <cstring>

using platform::MIDIServer;

// Must run before the first Add, which reads numPackets to decide what its current pointer means.
// The rest of the buffer is left as it was.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* list) noexcept {
    list->numPackets = 0;
    return list->packet;
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, std::size_t listSize, MIDIPacket* current, MIDITimeStamp time,
                              std::size_t count, const std::uint8_t* data) noexcept {
    // The length field has 16 bits, so 65535 bytes is the most one packet holds. Refusing a null
    // current lets a failure carry through a chain of Adds: checking the last result is enough.
    if (!list || !current || count > 0xFFFF) return nullptr;
    // In an empty list current is the free slot itself; afterwards it is the last packet written,
    // and the new one goes behind it. In a list aligned to 4 bytes, a first packet of 3 bytes
    // spans offsets 4 to 16, so the next starts at 20.
    MIDIPacket* packet = list->numPackets == 0 ? current : MIDIPacketNext(current);
    const auto listStart = reinterpret_cast<std::uintptr_t>(list);
    const auto packetStart = reinterpret_cast<std::uintptr_t>(packet);
    // Counts only the bytes really used, not the declared 256. A second 3-byte packet at offset 20
    // ends at 33. The check comes before any write, so a refused packet leaves the list unchanged.
    const std::size_t end = packetStart - listStart + offsetof(MIDIPacket, data) + count;
    if (packetStart < listStart || end > listSize) return nullptr;
    packet->timeStamp = time;
    packet->length = static_cast<std::uint16_t>(count);
    // Data may be null when count is 0. The address is computed from the packet's start because
    // count may exceed the declared array.
    if (count > 0) std::memcpy(reinterpret_cast<std::uint8_t*>(packet) + offsetof(MIDIPacket, data), data, count);
    ++list->numPackets;
    return packet;
}

// An empty or null list measures 4 bytes, the packet count alone. Otherwise the walk takes
// numPackets - 1 steps to the last packet and adds its length without trailing padding. It has no
// buffer size to check against, so the count and every length must be right.
std::size_t MIDIPacketListByteSize(const MIDIPacketList* list) noexcept {
    if (!list || list->numPackets == 0) return offsetof(MIDIPacketList, packet);
    const MIDIPacket* packet = list->packet;
    for (std::uint32_t i = 1; i < list->numPackets; ++i) packet = MIDIPacketNext(packet);
    return reinterpret_cast<std::uintptr_t>(MIDIPacketData(packet)) + packet->length -
           reinterpret_cast<std::uintptr_t>(list);
}

OSStatus MIDIClientCreateWithBlock(std::string_view name, MIDIClientRef* outClient, MIDINotifyBlock notifyBlock) {
    return MIDIServer::shared().createClient(name, outClient, std::move(notifyBlock));
}

OSStatus MIDIClientDispose(MIDIClientRef client) { return MIDIServer::shared().disposeClient(client); }

std::size_t MIDIGetNumberOfSources() { return MIDIServer::shared().sources().size(); }

MIDIEndpointRef MIDIGetSource(std::size_t index) {
    // The bounds check and the read use the same copy, so a source that vanishes meanwhile cannot
    // push the index out of range. Past the end the result is 0.
    auto sources = MIDIServer::shared().sources();
    return index < sources.size() ? sources[index] : 0;
}

std::vector<MIDIEndpointRef> MIDIGetSources() { return MIDIServer::shared().sources(); }

std::size_t MIDIGetNumberOfDestinations() { return MIDIServer::shared().destinations().size(); }

MIDIEndpointRef MIDIGetDestination(std::size_t index) {
    auto destinations = MIDIServer::shared().destinations();
    return index < destinations.size() ? destinations[index] : 0;
}

OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t* outValue) {
    return MIDIServer::shared().getInteger(object, property, outValue);
}

OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t value) {
    return MIDIServer::shared().setInteger(object, property, value);
}

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, std::string_view property, std::string* outValue) {
    return MIDIServer::shared().getString(object, property, outValue);
}

OSStatus MIDIObjectSetStringProperty(MIDIObjectRef object, std::string_view property, std::string_view value) {
    return MIDIServer::shared().setString(object, property, value);
}

OSStatus MIDIInputPortCreateWithBlock(MIDIClientRef client, std::string_view name, MIDIPortRef* outPort,
                                      MIDIReadBlock readBlock) {
    return MIDIServer::shared().createInputPort(client, name, outPort, std::move(readBlock));
}

OSStatus MIDIOutputPortCreate(MIDIClientRef client, std::string_view name, MIDIPortRef* outPort) {
    return MIDIServer::shared().createOutputPort(client, name, outPort);
}

// The server hands connRefCon back as the read block's second argument for packets from this
// source, so what it points to must stay alive while they are being delivered.
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
    return MIDIServer::shared().connectSource(port, source, connRefCon);
}

OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
    return MIDIServer::shared().disconnectSource(port, source);
}

OSStatus MIDIPortDispose(MIDIPortRef port) { return MIDIServer::shared().disposePort(port); }

OSStatus MIDIDestinationCreateWithBlock(MIDIClientRef client, std::string_view name, MIDIEndpointRef* outDest,
                                        MIDIReadBlock readBlock) {
    return MIDIServer::shared().createVirtual(client, name, false, outDest, std::move(readBlock));
}

OSStatus MIDISourceCreate(MIDIClientRef client, std::string_view name, MIDIEndpointRef* outSource) {
    // A source gets an empty read block because nothing is delivered to it; its packets go out
    // through MIDIReceived.
    return MIDIServer::shared().createVirtual(client, name, true, outSource, {});
}

OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint) { return MIDIServer::shared().disposeEndpoint(endpoint); }

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list) {
    return MIDIServer::shared().send(port, destination, list);
}

OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList* list) {
    return MIDIServer::shared().received(source, list);
}
