#pragma once

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/foundation/OSStatus.hpp"

#include <cstdint>
#include <functional>

// The blocks a host hands a unit before allocating its render resources. A unit calls them
// on the render thread; a host's block must answer without allocating, locking or waiting.

// Tempo and position of the host's musical context: (tempo, time-signature numerator and
// denominator, beat position, frames to the next beat, beat of the current bar's downbeat).
// Every pointer may be null, asking for nothing there. False when the context is unknown.
using AUHostMusicalContextBlock = std::function<bool(double* currentTempo, double* timeSignatureNumerator,
                                                     std::int64_t* timeSignatureDenominator,
                                                     double* currentBeatPosition, std::int64_t* sampleOffsetToNextBeat,
                                                     double* currentMeasureDownbeatPosition)>;

// Bits of the host's transport state.
using AUHostTransportStateFlags = std::uint32_t;
inline constexpr AUHostTransportStateFlags AUHostTransportStateChanged = 1u << 0;
inline constexpr AUHostTransportStateFlags AUHostTransportStateMoving = 1u << 1;
inline constexpr AUHostTransportStateFlags AUHostTransportStateRecording = 1u << 2;
inline constexpr AUHostTransportStateFlags AUHostTransportStateCycling = 1u << 3;

// The host's transport: (flags, sample position, cycle start and end beats); every pointer
// may be null. False when the state is unknown.
using AUHostTransportStateBlock =
    std::function<bool(AUHostTransportStateFlags* transportStateFlags, double* currentSamplePosition,
                       double* cycleStartBeatPosition, double* cycleEndBeatPosition)>;

// MIDI the unit sends to the host: (event time, cable, length, bytes).
using AUMIDIOutputEventBlock =
    std::function<OSStatus(AUEventSampleTime eventSampleTime, std::uint8_t cable, std::int64_t length,
                           const std::uint8_t* midiBytes)>;
