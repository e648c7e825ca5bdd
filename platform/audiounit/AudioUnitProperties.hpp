#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"

#include <cstdint>

// The low-level property calls on a unit's handle, in the platform's C shape.
// Every call returns a status (0 on success). Any thread but the render thread.

inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;

// The size in bytes of a property's value and whether it can be written.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, std::uint32_t* outDataSize, bool* outWritable);

// Copies a property's value into `outData`; `ioDataSize` holds the room and receives the size.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, std::uint32_t* ioDataSize);

// Sets a property from `inDataSize` bytes at `inData`; a size other than the property's is refused (-50).
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, std::uint32_t inDataSize);

// Adds a listener of a property; the same procedure and context twice are added once.
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);

// Removes the listener with this procedure and context; -10879 when there is none.
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
