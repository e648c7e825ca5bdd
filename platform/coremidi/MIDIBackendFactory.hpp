#pragma once

// Construction of the backends of the MIDI service.

#include "platform/coremidi/MIDIBackend.hpp"

#include <memory>

namespace platform {

// A backend of the given kind, not yet started; null when it is not built in. Control thread.
std::unique_ptr<MIDIBackend> makeMIDIBackend(MIDIBackendKind kind);

std::unique_ptr<MIDIBackend> makeInProcessMIDIBackend();
std::unique_ptr<MIDIBackend> makeALSAMIDIBackend();
std::unique_ptr<MIDIBackend> makeJACKMIDIBackend();
std::unique_ptr<MIDIBackend> makeCombinedMIDIBackend();

} // namespace platform
