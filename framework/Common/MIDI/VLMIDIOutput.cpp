// The output side of the MIDI object: destinations, opening and closing outputs, and sending.

#include "framework/Common/MIDI/VLMIDI.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/MIDIEndpointProperties.hpp"

#include <array>

namespace {

// 4 + 8 + 2 bytes, so a three-byte message needs 17.
constexpr std::size_t kPacketListHeader = 14; // count, time stamp, byte count
// Less the header, this allows messages of up to 65522 bytes.
constexpr std::size_t kMaxPacketListBytes = 65536;
// Leaves 258 bytes for data after the header.
constexpr std::size_t kFixedPacketListBytes = 272;

} // namespace

// Asks the service afresh on every call. The identifier, name and info lists are built from it in
// the same order, so an index means the same destination in all of them as long as the set-up does
// not change between calls.
std::vector<MIDIEndpointRef> VLMIDI::destinationList() const {
    std::vector<MIDIEndpointRef> list;
    const std::size_t count = MIDIGetNumberOfDestinations();
    for (std::size_t i = 0; i < count; ++i) list.push_back(MIDIGetDestination(i));
    return list;
}

std::vector<MIDIUniqueID> VLMIDI::destinationUIDs() const {
    std::vector<MIDIUniqueID> uids;
    for (MIDIEndpointRef destination : destinationList()) uids.push_back(endpointUniqueID(destination));
    return uids;
}

std::vector<std::string> VLMIDI::destinationNames() const {
    std::vector<std::string> names;
    for (MIDIEndpointRef destination : destinationList()) names.push_back(endpointName(destination));
    return names;
}

// The first match wins; "Unknown" also covers a destination that has since disappeared.
std::string VLMIDI::destinationName(MIDIUniqueID uid) const {
    for (MIDIEndpointRef destination : destinationList())
        if (endpointUniqueID(destination) == uid) return endpointName(destination);
    return "Unknown";
}

// The index goes to the service as it is; the callers in this file take it from a loop over the
// names or compare it with their count first.
MIDIUniqueID VLMIDI::uidForDestinationAtIndex(std::size_t index) const {
    return endpointUniqueID(MIDIGetDestination(index));
}

std::vector<EndpointInfo> VLMIDI::destinationInfos() const {
    std::vector<EndpointInfo> infos;
    for (MIDIEndpointRef destination : destinationList()) infos.push_back(EndpointInfo::fromEndpoint(destination));
    return infos;
}

// Identifier 0 opens every destination. The port is created on the first open and shared by all
// outputs; if that fails, no endpoint is recorded. An identifier that matches nothing leaves the
// port open and the map unchanged.
void VLMIDI::openOutput(MIDIUniqueID uid) {
    if (outputPort_.load() == 0) {
        MIDIPortRef port = 0;
        if (MIDIOutputPortCreate(client_, outputPortName_, &port) != noErr) {
            VLLogTo(VLLogCategory::midi(), OSLogType::error, "Unable to create MIDIOutputPort");
            return;
        }
        outputPort_.store(port);
    }
    // The service is queried before the lock is taken, so the mutex covers only the map update.
    const auto uids = destinationUIDs();
    const auto destinations = destinationList();
    std::lock_guard lock(mapsMutex_);
    // The two lists come from separate queries and may differ in length if the set-up changes in
    // between, hence both bounds.
    for (std::size_t i = 0; i < uids.size() && i < destinations.size(); ++i) {
        if (uid != 0 && uids[i] != uid) continue;
        // Opening an output again replaces its entry, so it never receives a message twice. With
        // identifiers 11 and 22 and a request for 22, the first is skipped, the second stored, and
        // the loop ends.
        endpoints_[uids[i]] = destinations[i];
        if (uid != 0) return;
    }
}

// Opens the first destination with this name. A name that matches nothing falls through to
// identifier 0, which opens them all.
void VLMIDI::openOutput(const std::string& name) {
    const auto names = destinationNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            openOutput(uidForDestinationAtIndex(i));
            return;
        }
    }
    openOutput(MIDIUniqueID{0});
}

void VLMIDI::openOutput() { openOutput(MIDIUniqueID{0}); }

// An index past the end is ignored.
void VLMIDI::openOutputIndex(std::size_t index) {
    if (index < destinationNames().size()) openOutput(uidForDestinationAtIndex(index));
}

// Removes one output, and disposes of the shared port when it was the last. Identifier 0 does not
// mean "all" here, as it does in `openOutput`; it is looked up like any other.
void VLMIDI::closeOutput(MIDIUniqueID uid) {
    const std::string name = destinationName(uid);
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Closing MIDI Output '" + name + "'");
    bool nowEmpty = false;
    {
        std::lock_guard lock(mapsMutex_);
        // An output that was not open ends the call here, so the port is left alone.
        if (endpoints_.erase(uid) == 0) return;
        nowEmpty = endpoints_.empty();
    }
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Disconnected " + name + " and removed it from endpoints");
    if (!nowEmpty) return;
    OSStatus status = MIDIPortDispose(outputPort_.load());
    if (status == noErr) VLLogTo(VLLogCategory::midi(), OSLogType::info, "Disposed MIDI Output port");
    else VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error disposing  MIDI Output port: " + std::to_string(status));
    // Cleared even when disposal fails; the next `openOutput` sees 0 and creates a new port.
    outputPort_.store(0);
}

// Unlike opening by name, a name that matches nothing closes nothing.
void VLMIDI::closeOutput(const std::string& name) {
    const auto names = destinationNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            closeOutput(uidForDestinationAtIndex(i));
            return;
        }
    }
}

// The index counts the service's destinations, not the opened outputs.
void VLMIDI::closeOutputIndex(std::size_t index) {
    if (index < destinationNames().size()) closeOutput(uidForDestinationAtIndex(index));
}

// The port stays open; later sends reach only the virtual output, if there is one, until an output
// is opened again.
void VLMIDI::clearEndpoints() {
    std::lock_guard lock(mapsMutex_);
    endpoints_.clear();
}

// Sends to every opened output and then to the virtual output. The targets are copied under the
// lock and sent to after it is released, so opening or closing an output does not wait for a send;
// an output closed meanwhile may still get this list.
void VLMIDI::sendPacketList(const MIDIPacketList* list) {
    std::vector<MIDIEndpointRef> targets;
    {
        std::lock_guard lock(mapsMutex_);
        for (const auto& [uid, endpoint] : endpoints_) targets.push_back(endpoint);
    }
    const MIDIPortRef port = outputPort_.load();
    for (MIDIEndpointRef endpoint : targets) {
        OSStatus status = MIDISend(port, endpoint, list);
        // A failure is logged and the remaining endpoints still get the list.
        if (status != noErr) VLLogTo(VLLogCategory::midi(), OSLogType::error, "error sending midi: " + std::to_string(status));
    }
    // The virtual output is a source, so the list is handed on as if received from it, which
    // delivers it to the clients connected to that source.
    if (MIDIEndpointRef source = virtualOutput_.load(); source != 0) MIDIReceived(source, list);
}

// Wraps the bytes in a list of one packet, with `offset` as its time stamp; CoreMIDI takes 0 as
// "now". The buffer is sized to the message, so long ones such as system exclusive fit up to the
// limit.
void VLMIDI::sendMessage(std::span<const std::uint8_t> data, std::uint64_t offset) {
    const std::size_t size = data.size() + kPacketListHeader;
    if (size > kMaxPacketListBytes) {
        VLLogTo(VLLogCategory::midi(), OSLogType::error,
                             "error sending midi : data array is too large, requires a buffer larger than 65536");
        return;
    }
    // The list record is read whole by some receivers, so the storage is never smaller than it.
    std::vector<std::uint8_t> storage(std::max(size, sizeof(MIDIPacketList)), 0);
    auto* list = reinterpret_cast<MIDIPacketList*>(storage.data());
    MIDIPacket* packet = MIDIPacketListInit(list);
    // The bound is the computed size, not the possibly larger storage: 17 for a three-byte
    // message.
    if (!MIDIPacketListAdd(list, size, packet, offset, data.size(), data.data())) {
        VLLogTo(VLLogCategory::midi(), OSLogType::error, "error sending midi: Failed to add packet to packet list.");
        return;
    }
    sendPacketList(list);
}

void VLMIDI::sendEvent(const VLMIDIEvent& event) { sendMessage(event.data, 0); }

// The channel is added to the status byte, so it must be 0 to 15: channel 2 gives 0x92, but 16
// would give 0xA0, a different kind of message.
void VLMIDI::sendNoteOnMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0x90 + channel), noteNumber, velocity};
    sendMessage(bytes, 0);
}

void VLMIDI::sendNoteOffMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0x80 + channel), noteNumber, velocity};
    sendMessage(bytes, 0);
}

void VLMIDI::sendControllerMessage(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0xB0 + channel), controller, value};
    sendMessage(bytes, 0);
}

// Splits the 14-bit value into two 7-bit data bytes, low part first: the centre, 8192, becomes
// 0x00, 0x40. Bits above the fourteenth are dropped.
void VLMIDI::sendPitchBendMessage(std::uint16_t value, std::uint8_t channel) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0xE0 + channel), static_cast<std::uint8_t>(value & 0x7F),
                                  static_cast<std::uint8_t>((value >> 7) & 0x7F)};
    sendMessage(bytes, 0);
}

// Uses a fixed stack buffer, so there is no heap allocation for the list, but a message that does
// not fit is logged and not sent. The alignment lets the bytes be used as a packet list.
void VLMIDI::sendMessageWithTime(std::span<const std::uint8_t> data, MIDITimeStamp time) {
    alignas(MIDIPacketList) std::array<std::uint8_t, kFixedPacketListBytes> storage{};
    auto* list = reinterpret_cast<MIDIPacketList*>(storage.data());
    MIDIPacket* packet = MIDIPacketListInit(list);
    if (!MIDIPacketListAdd(list, storage.size(), packet, time, data.size(), data.data())) {
        VLLogTo(VLLogCategory::midi(), OSLogType::error, "error sending midi: Failed to add packet to packet list.");
        return;
    }
    sendPacketList(list);
}

// `time` becomes the packet's time stamp, in host time as CoreMIDI expects; the channel range is
// that of `sendNoteOnMessage`.
void VLMIDI::sendNoteOnMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                       MIDITimeStamp time) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0x90 + channel), noteNumber, velocity};
    sendMessageWithTime(bytes, time);
}

void VLMIDI::sendNoteOffMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                        MIDITimeStamp time) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(0x80 + channel), noteNumber, velocity};
    sendMessageWithTime(bytes, time);
}
