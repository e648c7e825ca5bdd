#pragma once

#include "platform/foundation/OSStatus.hpp"

#include <cstdint>

// Scalar types and status codes of the low-level Audio Unit interface.

// An opaque instance record of a unit; `AudioUnit` is its handle.
struct ComponentInstanceRecord;
using AudioComponentInstance = ComponentInstanceRecord*;
using AudioUnit = AudioComponentInstance;

using AudioUnitPropertyID = std::uint32_t;
using AudioUnitScope = std::uint32_t;
using AudioUnitElement = std::uint32_t;
using AudioUnitRenderActionFlags = std::uint32_t;
using AudioUnitParameterID = std::uint32_t;
using AudioUnitParameterValue = float;

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;

// Render action flags seen by render observers.
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;

// Status codes of the Audio Unit calls.
namespace AUStatus {
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus invalidProperty = -10879;
inline constexpr OSStatus invalidParameter = -10878;
inline constexpr OSStatus invalidElement = -10877;
inline constexpr OSStatus noConnection = -10876;
inline constexpr OSStatus failedInitialization = -10875;
inline constexpr OSStatus tooManyFramesToProcess = -10874;
inline constexpr OSStatus formatNotSupported = -10868;
inline constexpr OSStatus uninitialized = -10867;
inline constexpr OSStatus invalidScope = -10866;
inline constexpr OSStatus propertyNotWritable = -10865;
inline constexpr OSStatus cannotDoInCurrentContext = -10863;
inline constexpr OSStatus invalidPropertyValue = -10851;
inline constexpr OSStatus initialized = -10849;
inline constexpr OSStatus componentNotFound = -66748; // no unit registered for a description
} // namespace AUStatus
