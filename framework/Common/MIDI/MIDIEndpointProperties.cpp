/*
 * Reads endpoint properties from the MIDI system and turns any failed read into 0 or an empty
 * string, so callers cannot tell a failure from a property holding that value.
 */
#include "framework/Common/MIDI/MIDIEndpointProperties.hpp"

MIDIUniqueID endpointUniqueID(MIDIEndpointRef endpoint) {
    std::int32_t uid = 0;
    if (MIDIObjectGetIntegerProperty(endpoint, kMIDIPropertyUniqueID, &uid) != noErr) return 0;
    return uid;
}

std::string endpointStringProperty(MIDIEndpointRef endpoint, std::string_view property) {
    std::string value;
    if (MIDIObjectGetStringProperty(endpoint, property, &value) != noErr) return {};
    return value;
}

std::string endpointName(MIDIEndpointRef endpoint) { return endpointStringProperty(endpoint, kMIDIPropertyName); }
