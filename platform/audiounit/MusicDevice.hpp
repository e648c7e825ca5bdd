#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

#include <cstdint>

// The platform's call for MIDI events to instrument units, in its C shape.

using MusicDeviceComponent = AudioComponentInstance;

// Schedules one MIDI message for the unit's next render cycle, at frame
// `inOffsetSampleFrame` of it (a later frame waits for the cycle that holds it). The
// message is `inStatus` and the data bytes its kind takes (one, two or none). Returns 0, or
// -50 without a unit, for a status below 0x80, a system-exclusive status (0xF0, 0xF7) or a
// data byte above 0x7F, and -10863 when the unit's event queue is full; a refused message
// is not sent. Any thread, the render thread too; lock-free.
OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, std::uint32_t inStatus, std::uint32_t inData1,
                              std::uint32_t inData2, std::uint32_t inOffsetSampleFrame);
