#pragma once

// The transport under the MIDI service: how endpoints of other programs are
// found and how bytes reach and leave them.

#include "platform/coremidi/MIDIServices.hpp"

#include <string>

namespace platform {

class MIDIServer;

// `alsaAndJack`: the ALSA sequencer and the JACK server side by side, each when it is there.
enum class MIDIBackendKind { inProcess, alsa, jack, alsaAndJack };

// Name of a backend as the environment override spells it ("inprocess", "alsa", "jack",
// "alsa+jack"). Any thread.
const char* midiBackendName(MIDIBackendKind kind) noexcept;

// A transport. The server serialises calls into a backend on its own lock-free
// path (none of these run while the server holds its lock). Endpoints of other
// programs are named by a key that is stable across runs.
class MIDIBackend {
public:
    virtual ~MIDIBackend() = default;
    virtual MIDIBackendKind kind() const noexcept = 0;

    // Opens the transport and reports the endpoints present now through
    // MIDIServer::addExternalEndpoint. False when the transport is not there. Control thread.
    virtual bool start(MIDIServer& server, const std::string& programName) = 0;
    // Closes the transport; no call into the server follows. Control thread.
    virtual void stop() = 0;

    // Starts and stops receiving from an external source (the server counts connections). Control thread.
    virtual OSStatus connectSource(const std::string& sourceKey) = 0;
    virtual OSStatus disconnectSource(const std::string& sourceKey) = 0;
    // Sends a packet list to an external destination. Any thread.
    virtual OSStatus send(const std::string& destinationKey, const MIDIPacketList* list) = 0;

    // Our virtual endpoints, made visible to other programs. Control thread.
    virtual OSStatus createVirtualEndpoint(MIDIEndpointRef endpoint, bool isSource, const std::string& name) = 0;
    virtual void disposeVirtualEndpoint(MIDIEndpointRef endpoint) = 0;
    // Publishes a packet list from one of our virtual sources to its subscribers. Any thread.
    virtual OSStatus publish(MIDIEndpointRef source, const MIDIPacketList* list) = 0;
};

} // namespace platform
