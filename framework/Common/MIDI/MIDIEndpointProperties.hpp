#pragma once

// Reading the properties of a MIDI source or destination, with a fallback for a
// missing property.

#include "platform/coremidi/MIDIServices.hpp"

#include <string>
#include <string_view>

// The endpoint's unique id; 0 when it has none. Any thread.
MIDIUniqueID endpointUniqueID(MIDIEndpointRef endpoint);
// The endpoint's string property; "" when it has none. Any thread.
std::string endpointStringProperty(MIDIEndpointRef endpoint, std::string_view property);
// The endpoint's name; "" when it has none. Any thread.
std::string endpointName(MIDIEndpointRef endpoint);
