#pragma once

// The MIDI service: clients, sources and destinations, ports, virtual
// endpoints, packet lists and sending.
//
// One interface over three backends (the ALSA sequencer, JACK MIDI and an
// in-process bus, see platform::MIDIServer). Objects are plain 32-bit
// references; calls return a status code (0 on success). Packets that arrive
// are delivered to read blocks by one receive thread, in arrival order.
// Time stamps are host-clock nanoseconds (0 means "now").

#include "platform/foundation/OSStatus.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using MIDIObjectRef = std::uint32_t;
using MIDIClientRef = MIDIObjectRef;
using MIDIPortRef = MIDIObjectRef;
using MIDIEndpointRef = MIDIObjectRef;
using MIDIUniqueID = std::int32_t;
using MIDITimeStamp = std::uint64_t;
using MIDINotificationMessageID = std::int32_t;

// Status codes of the MIDI service.
constexpr OSStatus kMIDIInvalidClient = -10830;
constexpr OSStatus kMIDIInvalidPort = -10831;
constexpr OSStatus kMIDIWrongEndpointType = -10832;
constexpr OSStatus kMIDINoConnection = -10833;
constexpr OSStatus kMIDIUnknownEndpoint = -10834;
constexpr OSStatus kMIDIUnknownProperty = -10835;
constexpr OSStatus kMIDIWrongPropertyType = -10836;
constexpr OSStatus kMIDINoCurrentSetup = -10837;
constexpr OSStatus kMIDIMessageSendErr = -10838;
constexpr OSStatus kMIDIServerStartErr = -10839;
constexpr OSStatus kMIDIObjectNotFound = -10842;
constexpr OSStatus kMIDIIDNotUnique = -10843;
constexpr OSStatus kMIDINotPermitted = -10844;
constexpr OSStatus kMIDIParamErr = -50;

// Endpoint and object properties.
inline constexpr std::string_view kMIDIPropertyName = "name";
inline constexpr std::string_view kMIDIPropertyDisplayName = "displayName";
inline constexpr std::string_view kMIDIPropertyModel = "model";
inline constexpr std::string_view kMIDIPropertyManufacturer = "manufacturer";
inline constexpr std::string_view kMIDIPropertyImage = "image";
inline constexpr std::string_view kMIDIPropertyDriverOwner = "driver";
inline constexpr std::string_view kMIDIPropertyUniqueID = "uniqueID";
// Non-zero on one of our virtual endpoints: no enumeration lists it (ours included) and no
// other program sees it; it is still reached by its reference. Zero lists and publishes it again.
inline constexpr std::string_view kMIDIPropertyPrivate = "private";

enum MIDIObjectType : std::int32_t {
    kMIDIObjectType_Other = -1,
    kMIDIObjectType_Device = 0,
    kMIDIObjectType_Entity = 1,
    kMIDIObjectType_Source = 2,
    kMIDIObjectType_Destination = 3,
};

// Message ids of client notifications.
constexpr MIDINotificationMessageID kMIDIMsgSetupChanged = 1;
constexpr MIDINotificationMessageID kMIDIMsgObjectAdded = 2;
constexpr MIDINotificationMessageID kMIDIMsgObjectRemoved = 3;
constexpr MIDINotificationMessageID kMIDIMsgPropertyChanged = 4;

struct MIDINotification {
    MIDINotificationMessageID messageID = 0;
    std::uint32_t messageSize = 0;
};

struct MIDIObjectPropertyChangeNotification {
    MIDINotificationMessageID messageID = kMIDIMsgPropertyChanged;
    std::uint32_t messageSize = 0;
    MIDIObjectRef object = 0;
    MIDIObjectType objectType = kMIDIObjectType_Other;
    const char* propertyName = ""; // valid for the duration of the notification
};

// Packet list layout: a packet count, then packets of a time stamp, a byte
// count and the data bytes; each next packet starts at the first multiple of
// four after the previous packet's last data byte.
#pragma pack(push, 4)
struct MIDIPacket {
    MIDITimeStamp timeStamp;
    std::uint16_t length;
    std::uint8_t data[256];
};
struct MIDIPacketList {
    std::uint32_t numPackets;
    MIDIPacket packet[1];
};
#pragma pack(pop)

static_assert(offsetof(MIDIPacketList, packet) == 4);
static_assert(offsetof(MIDIPacket, data) == 10);
static_assert(sizeof(MIDIPacketList) == 272);

// The packet after `packet` in its list (address arithmetic only). Any thread.
inline const MIDIPacket* MIDIPacketNext(const MIDIPacket* packet) noexcept {
    auto address = reinterpret_cast<std::uintptr_t>(packet->data) + packet->length;
    return reinterpret_cast<const MIDIPacket*>((address + 3) & ~std::uintptr_t{3});
}
inline MIDIPacket* MIDIPacketNext(MIDIPacket* packet) noexcept {
    return const_cast<MIDIPacket*>(MIDIPacketNext(static_cast<const MIDIPacket*>(packet)));
}

// Empties the list and returns where its first packet goes. Any thread.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* list) noexcept;

// Appends a packet of `count` bytes after `current` (the result of the
// previous Init or Add). Returns the packet written, or null when the list of
// `listSize` bytes has no room for it. Any thread.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* list, std::size_t listSize, MIDIPacket* current,
                              MIDITimeStamp time, std::size_t count, const std::uint8_t* data) noexcept;

// Byte size of the whole list as laid out in memory. Any thread.
std::size_t MIDIPacketListByteSize(const MIDIPacketList* list) noexcept;

// The data bytes of a packet (which may hold more than the 256 the record declares). Any thread.
inline const std::uint8_t* MIDIPacketData(const MIDIPacket* packet) noexcept {
    return reinterpret_cast<const std::uint8_t*>(packet) + offsetof(MIDIPacket, data);
}

using MIDINotifyBlock = std::function<void(const MIDINotification*)>;
using MIDIReadBlock = std::function<void(const MIDIPacketList*, void* srcConnRefCon)>;

// Clients. Control thread.
OSStatus MIDIClientCreateWithBlock(std::string_view name, MIDIClientRef* outClient, MIDINotifyBlock notifyBlock);
OSStatus MIDIClientDispose(MIDIClientRef client);

// Sources and destinations of the whole system, ours and other programs'. Any thread.
std::size_t MIDIGetNumberOfSources();
MIDIEndpointRef MIDIGetSource(std::size_t index);
// Every source listed now, read at once: the list may change between two of the calls above,
// as sources come and go on other threads.
std::vector<MIDIEndpointRef> MIDIGetSources();
std::size_t MIDIGetNumberOfDestinations();
MIDIEndpointRef MIDIGetDestination(std::size_t index);

// Properties. Any thread.
OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t* outValue);
OSStatus MIDIObjectSetIntegerProperty(MIDIObjectRef object, std::string_view property, std::int32_t value);
OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, std::string_view property, std::string* outValue);
OSStatus MIDIObjectSetStringProperty(MIDIObjectRef object, std::string_view property, std::string_view value);

// Ports. Control thread.
OSStatus MIDIInputPortCreateWithBlock(MIDIClientRef client, std::string_view name, MIDIPortRef* outPort,
                                      MIDIReadBlock readBlock);
OSStatus MIDIOutputPortCreate(MIDIClientRef client, std::string_view name, MIDIPortRef* outPort);
OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon);
OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source);
// Waits for a read block of the port that is running on the receive thread to return.
OSStatus MIDIPortDispose(MIDIPortRef port);

// Virtual endpoints: a destination others send to, a source others receive from. Control thread.
OSStatus MIDIDestinationCreateWithBlock(MIDIClientRef client, std::string_view name, MIDIEndpointRef* outDest,
                                        MIDIReadBlock readBlock);
OSStatus MIDISourceCreate(MIDIClientRef client, std::string_view name, MIDIEndpointRef* outSource);
OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint);

// Sending through an output port to a destination; publishing from a virtual source. Any thread.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list);
OSStatus MIDIReceived(MIDIEndpointRef source, const MIDIPacketList* list);
