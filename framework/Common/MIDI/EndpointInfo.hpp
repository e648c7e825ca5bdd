#pragma once

// A description of one MIDI source or destination, as a plain value record.

#include "platform/coremidi/MIDIServices.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

struct EndpointInfo {
    std::string name;
    std::string displayName;
    std::string model;
    std::string manufacturer;
    std::string image;
    std::string driverOwner;
    MIDIUniqueID midiUniqueID = 0;
    MIDIEndpointRef midiEndpointRef = 0;
    std::optional<MIDIPortRef> midiPortRef;

    EndpointInfo() = default;
    EndpointInfo(std::string name, std::string displayName, std::string model, std::string manufacturer,
                 std::string image, std::string driverOwner, MIDIUniqueID midiUniqueID,
                 MIDIEndpointRef midiEndpointRef, std::optional<MIDIPortRef> midiPortRef);

    // Reads the properties of an endpoint (missing strings give "", a missing id 0). Any thread.
    static EndpointInfo fromEndpoint(MIDIEndpointRef endpoint);

    // Hash of the six strings, the unique id and the port reference (the
    // endpoint reference takes no part). Any thread.
    std::size_t hashValue() const;
    // Equal when the hash values are. Any thread.
    bool operator==(const EndpointInfo& other) const { return hashValue() == other.hashValue(); }

    // The keyed JSON text; "midiPortRef" only when present. Any thread.
    std::string toJSON() const;
    // Reads the keyed JSON text; every key but "midiPortRef" is required. Any thread.
    static std::expected<EndpointInfo, Error> fromJSON(const std::string& text);
};

template <>
struct std::hash<EndpointInfo> {
    std::size_t operator()(const EndpointInfo& info) const { return info.hashValue(); }
};
