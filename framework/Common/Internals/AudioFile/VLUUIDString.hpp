#pragma once

// The UUID text helpers live beside the other shared internals; this name keeps the
// includes of the audio-file neighbours working.
#include "framework/Common/Internals/VLUUIDString.hpp"
