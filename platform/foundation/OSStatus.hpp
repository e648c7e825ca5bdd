#pragma once

#include <cstdint>

// The status code that the platform's audio, Audio Unit and MIDI calls return;
// 0 (`noErr`) means success.
using OSStatus = std::int32_t;

inline constexpr OSStatus noErr = 0;
