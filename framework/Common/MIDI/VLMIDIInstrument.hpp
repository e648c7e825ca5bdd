#pragma once

// The base of nodes played by MIDI: a polyphonic node with a private virtual destination
// of its own on the shared MIDI client. Every channel message that reaches the destination
// becomes a call of one overridable operation (note start and stop, controller, the two
// aftertouches, pitch wheel, program change); the base plays a started note through the
// polyphonic-node interface and leaves the rest empty. It is also a MIDI listener, so it
// can be registered on a MIDI object.
//
// The destination's read block holds the instrument strongly and is never disposed of:
// an instrument lives as long as the shared MIDI client. Messages at the destination are
// handled on the MIDI receive thread, synchronously, event by event; subclasses that make
// sound from them must tolerate being called there.

#include "framework/Common/MIDI/VLMIDIDestinationReader.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One note started through `receivedMIDINoteOn` and not yet ended.
struct VLMIDIActiveNote {
    std::uint8_t note = 0;
    std::uint8_t channel = 0;
    bool operator==(const VLMIDIActiveNote&) const = default;
};

class VLMIDIInstrument : public VLPolyphonicNode, public VLMIDIListener {
public:
    static constexpr const char* kDefaultName = "Velora MIDI Instrument";

    // An instrument whose private destination is named `midiInputName`, or "Velora MIDI
    // Instrument" without one. Control thread.
    static std::shared_ptr<VLMIDIInstrument> create(std::optional<std::string> midiInputName = std::nullopt);

    // The destination (0 while there is none) and its name. Any thread.
    MIDIEndpointRef midiIn() const noexcept { return midiIn_; }
    const std::string& name() const noexcept { return name_; }
    // Renames the instrument; the destination keeps the name it was made with. Control thread,
    // before MIDI can reach the instrument.
    void setName(std::string name) { name_ = std::move(name); }
    // The notes started through `receivedMIDINoteOn` and not yet ended, oldest first. Any thread.
    std::vector<VLMIDIActiveNote> mpeActiveNotes() const;

    // Creates a virtual destination called `name` on `client` into `midiIn`; a failure is
    // logged by its status name and leaves `midiIn` 0. Control thread.
    virtual void enableMIDI(MIDIClientRef client, const std::string& name);

    // Velocity above 0 records the note (once per note and channel) and starts it; velocity
    // 0 is a note-off. Any thread.
    virtual void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    std::uint64_t offset);
    using VLMIDIListener::receivedMIDINoteOn;
    // Stops the note and forgets every record of it on that channel. Any thread.
    void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                             std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    // Empty here. Any thread.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIAftertouch(std::uint8_t pressure, std::uint8_t channel, std::optional<MIDIUniqueID> portID,
                                std::uint64_t offset) override;
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    // Plays the note through the polyphonic-node interface with no per-note adjustment. Any thread.
    virtual void start(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset);
    // Empty here. Any thread.
    virtual void stop(std::uint8_t noteNumber, std::uint8_t channel, std::uint64_t offset);
    using VLPolyphonicNode::stop;
    virtual void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, std::uint64_t offset);
    using VLMIDIListener::receivedMIDIProgramChange;

    // The destination's read path: every event of every packet, dispatched by status; an
    // event shorter than its message and every system message are skipped. MIDI thread.
    void handlePacketList(const MIDIPacketList* list);
    // One event of the read path. MIDI thread.
    void dispatch(const VLMIDIEvent& event);

protected:
    // Steps before the destination exists: the name and an empty note list. Control thread.
    explicit VLMIDIInstrument(std::optional<std::string> midiInputName);
    // Opens the destination on the shared MIDI object's client and marks it private; the
    // instrument must be owned by a shared pointer. Control thread.
    void openPrivateDestination();

private:
    MIDIEndpointRef midiIn_ = 0;
    std::string name_ = kDefaultName;
    mutable std::mutex notesMutex_; // the MIDI thread and control threads both change the list
    std::vector<VLMIDIActiveNote> mpeActiveNotes_;
    VLMIDIDestinationReader reader_;
};
