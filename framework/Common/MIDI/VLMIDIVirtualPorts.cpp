// The virtual endpoints of the MIDI object: a destination other programs send
// to and a source they receive from.

#include "framework/Common/MIDI/VLMIDI.hpp"

#include "framework/Common/Internals/CheckError.hpp"
#include "framework/Common/Internals/VLLog.hpp"

// The ports take the two fixed IDs whatever ID the caller passes, and both share the one optional
// name.
void VLMIDI::createVirtualPorts(MIDIUniqueID, std::optional<std::string> name) {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Creating virtual input and output ports");
    destroyVirtualPorts();
    createVirtualInputPort(kVirtualInputUniqueID, name);
    createVirtualOutputPort(kVirtualOutputUniqueID, name);
}

void VLMIDI::createVirtualInputPort(MIDIUniqueID uniqueID, std::optional<std::string> name) {
    // Zero stands for no port. The reference is cleared only once the system has disposed of the
    // endpoint, so a refused disposal leaves it in place.
    if (MIDIEndpointRef old = virtualInput_.load(); old != 0 && MIDIEndpointDispose(old) == noErr)
        virtualInput_.store(0);
    const std::string portName = name.value_or(clientName_);
    MIDIEndpointRef endpoint = 0;
    // Each port gets a fresh state, kept by the block from one packet list to the next, so nothing
    // carries over from an earlier port.
    auto state = std::make_shared<InputState>();
    OSStatus status = MIDIDestinationCreateWithBlock(
        client_, portName, &endpoint,
        [self = shared_from_this(), uniqueID, state](const MIDIPacketList* list, void*) {
            self->receive(list, uniqueID, *state, false);
        });
    if (status == noErr) {
        virtualInput_.store(endpoint);
        MIDIObjectSetIntegerProperty(endpoint, kMIDIPropertyUniqueID, uniqueID);
        return;
    }
    // The last number is the stored reference, not the failed one: 0 unless an old port could not
    // be disposed of.
    VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error " + std::to_string(status) + " Creating Virtual Input Port: " +
                                               portName + " -- " + std::to_string(virtualInput_.load()));
    CheckError(status);
}

void VLMIDI::createVirtualOutputPort(MIDIUniqueID uniqueID, std::optional<std::string> name) {
    if (MIDIEndpointRef old = virtualOutput_.load(); old != 0 && MIDIEndpointDispose(old) == noErr)
        virtualOutput_.store(0);
    const std::string portName = name.value_or(clientName_);
    MIDIEndpointRef endpoint = 0;
    // A source only sends, so unlike the input it needs no block and no state.
    OSStatus status = MIDISourceCreate(client_, portName, &endpoint);
    if (status == noErr) {
        virtualOutput_.store(endpoint);
        MIDIObjectSetIntegerProperty(endpoint, kMIDIPropertyUniqueID, uniqueID);
        return;
    }
    VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error " + std::to_string(status) + " Creating Virtual Output Port: " +
                                               portName + " -- " + std::to_string(virtualOutput_.load()));
    CheckError(status);
}

// The two disposals are independent: if one is refused, the other still goes ahead.
void VLMIDI::destroyVirtualPorts() {
    if (MIDIEndpointRef input = virtualInput_.load(); input != 0 && MIDIEndpointDispose(input) == noErr)
        virtualInput_.store(0);
    if (MIDIEndpointRef output = virtualOutput_.load(); output != 0 && MIDIEndpointDispose(output) == noErr)
        virtualOutput_.store(0);
}

bool VLMIDI::destroyVirtualInputPort() {
    MIDIEndpointRef input = virtualInput_.load();
    // False covers both no port and a refused disposal; in the second case the reference stays, so
    // the call can be repeated.
    if (input == 0 || MIDIEndpointDispose(input) != noErr) return false;
    virtualInput_.store(0);
    return true;
}

bool VLMIDI::destroyVirtualOutputPort() {
    // Follows the same rule as the input: the reference is cleared only after a successful
    // disposal.
    MIDIEndpointRef output = virtualOutput_.load();
    if (output == 0 || MIDIEndpointDispose(output) != noErr) return false;
    virtualOutput_.store(0);
    return true;
}
