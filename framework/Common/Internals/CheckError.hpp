#pragma once

#include "platform/foundation/OSStatus.hpp"

#include <optional>
#include <string_view>

// Writes the platform name of a failing status code to the framework log, so that a
// failing platform call leaves a readable trace; the caller goes on regardless.
// `noErr` writes nothing; a known code writes its name at error level (MIDI codes in
// the "midi" category, all others in "general"); any other code writes its signed
// decimal value in "general". Subject to the logging switch like every VLLog entry.
// Any thread except the render thread.
void CheckError(OSStatus error);

// The logged text of a known code ("kAudioUnitErr_InvalidProperty", ...), none for
// other codes. Any thread.
std::optional<std::string_view> statusCodeName(OSStatus error) noexcept;

// True for the codes logged in the "midi" category. Any thread.
bool isMIDIStatusCode(OSStatus error) noexcept;
