/*
 * Maps each backend kind to its maker function; a value outside the enumeration yields null, and
 * starting the result is left to the caller.
 */
#include "platform/coremidi/MIDIBackendFactory.hpp"

namespace platform {

std::unique_ptr<MIDIBackend> makeMIDIBackend(MIDIBackendKind kind) {
    switch (kind) {
    case MIDIBackendKind::inProcess: return makeInProcessMIDIBackend();
    case MIDIBackendKind::alsa: return makeALSAMIDIBackend();
    case MIDIBackendKind::jack: return makeJACKMIDIBackend();
    case MIDIBackendKind::alsaAndJack: return makeCombinedMIDIBackend();
    }
    return nullptr;
}

} // namespace platform
