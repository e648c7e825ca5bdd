#pragma once

// A node that stands in the audio graph for a polyphonic node and plays it from a public
// virtual MIDI destination of its own: note-ons play the wrapped node's notes, note-offs
// (and note-ons of velocity 0) stop them; other messages are ignored.
//
// The node takes over the wrapped node's platform node and unit, so connecting it connects
// the wrapped node's audio. The destination's read block holds the node strongly and is never
// disposed of. Packets are handled on the MIDI receive thread, synchronously: every event of
// every packet, in order.

#include "framework/Common/MIDI/VLMIDIDestinationReader.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VLMIDINode : public VLNode, public VLMIDIListener {
public:
    static constexpr const char* kDefaultDestinationName = "Unnamed";

    // Wraps `node` and publishes a destination named `midiOutputName`, or "Unnamed". Control thread.
    static std::shared_ptr<VLMIDINode> create(std::shared_ptr<VLPolyphonicNode> node,
                                              std::optional<std::string> midiOutputName = std::nullopt);

    MIDIEndpointRef midiIn() const noexcept { return midiIn_; }
    // "VLMIDINode", whatever the destination is called.
    const std::string& name() const noexcept { return name_; }
    const std::shared_ptr<VLPolyphonicNode>& internalNode() const noexcept { return internalNode_; }

    // Creates a virtual destination called `name` on `client` into `midiIn`; a failure is
    // logged by its status name. Control thread.
    virtual void enableMIDI(MIDIClientRef client, const std::string& name);

    // A channel message of three bytes: note-on plays, note-on of velocity 0 and note-off
    // stop, anything else is ignored. MIDI thread (or any caller's).
    virtual void handleMIDI(std::uint8_t data1, std::uint8_t data2, std::uint8_t data3);

    // Plays the note on the wrapped node; velocity 0 stops it. Any thread.
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    std::uint64_t offset);
    using VLMIDIListener::receivedMIDINoteOn;

    // The destination's read path: every event of three bytes or more goes to `handleMIDI`. MIDI thread.
    void handlePacketList(const MIDIPacketList* list);

private:
    explicit VLMIDINode(std::shared_ptr<VLPolyphonicNode> node);

    MIDIEndpointRef midiIn_ = 0;
    std::string name_ = "VLMIDINode";
    std::shared_ptr<VLPolyphonicNode> internalNode_;
    VLMIDIDestinationReader reader_;
};
