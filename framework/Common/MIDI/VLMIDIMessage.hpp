/*
 * Gives four separate message types a common face through overloaded free functions instead of a
 * shared base class. Each overload forwards to whatever its type provides, and the concept accepts
 * a type when both functions take it. The assertion at the end checks the four types at compile
 * time, so generic code can be constrained by the concept without virtual calls.
 */
#pragma once

// What every MIDI message type offers: a display text and its bytes.

#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"
#include "framework/Common/MIDI/VLMIDIEvent.hpp"
#include "framework/Common/MIDI/VLMIDIStatus.hpp"
#include "framework/Common/MIDI/VLMIDISystemCommand.hpp"

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of a message. Any thread.
inline std::vector<std::uint8_t> messageData(const VLMIDIEvent& event) { return event.data; }
inline std::vector<std::uint8_t> messageData(const VLMIDIStatus& status) { return status.data(); }
inline std::vector<std::uint8_t> messageData(const VLMIDIMetaEvent& event) { return event.data; }
// The system command's bytes and text come from free functions, where the other three types use
// members.
inline std::vector<std::uint8_t> messageData(VLMIDISystemCommand command) { return data(command); }

inline std::string messageDescription(const VLMIDIEvent& event) { return event.description(); }
inline std::string messageDescription(const VLMIDIStatus& status) { return status.description(); }
inline std::string messageDescription(const VLMIDIMetaEvent& event) { return event.description(); }
inline std::string messageDescription(VLMIDISystemCommand command) { return description(command); }

// A type derived from one of the four also satisfies this, because it binds to the base's
// overloads.
template <class T>
concept VLMIDIMessage = requires(const T& message) {
    { messageDescription(message) } -> std::convertible_to<std::string>;
    { messageData(message) } -> std::convertible_to<std::vector<std::uint8_t>>;
};

// Removing an overload, or changing its result to a type that does not convert, stops the build
// here.
static_assert(VLMIDIMessage<VLMIDIEvent> && VLMIDIMessage<VLMIDIStatus> && VLMIDIMessage<VLMIDIMetaEvent> &&
              VLMIDIMessage<VLMIDISystemCommand>);
