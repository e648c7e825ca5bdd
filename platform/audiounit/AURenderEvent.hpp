#pragma once

#include <cstdint>

// Render events: the time-ordered list of parameter, parameter-ramp and MIDI
// events that a unit's internal render block receives for one render cycle.
//
// Events are plain records linked through `next`; the list of a cycle lives in
// memory the unit owns and is valid only during that cycle.

using AUEventSampleTime = std::int64_t;
using AUParameterAddress = std::uint64_t;
using AUValue = float;
using AUAudioFrameCount = std::uint32_t;

// The start of the next render cycle; this value plus n means frame n of that cycle.
inline constexpr AUEventSampleTime AUEventSampleTimeImmediate = -4294967296LL;

enum class AURenderEventType : std::uint8_t {
    Parameter = 1,
    ParameterRamp = 2,
    MIDI = 8,
    MIDISysEx = 9,
};

union AURenderEvent;

// The fields every event starts with.
struct AURenderEventHeader {
    AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventType::Parameter;
    std::uint8_t reserved = 0;
};

// A parameter change (type 1) or a parameter ramp (type 2).
struct AUParameterEvent {
    AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventType::Parameter;
    std::uint8_t reserved[3] = {};
    AUAudioFrameCount rampDurationSampleFrames = 0;
    AUParameterAddress parameterAddress = 0;
    AUValue value = 0.0f;
};

// A MIDI message of up to three bytes (type 8).
struct AUMIDIEvent {
    AURenderEvent* next = nullptr;
    AUEventSampleTime eventSampleTime = 0;
    AURenderEventType eventType = AURenderEventType::MIDI;
    std::uint8_t reserved = 0;
    std::uint16_t length = 0;
    std::uint8_t cable = 0;
    std::uint8_t data[3] = {};
};

union AURenderEvent {
    AURenderEventHeader head;
    AUParameterEvent parameter;
    AUMIDIEvent MIDI;

    AURenderEvent() : head() {}
};
