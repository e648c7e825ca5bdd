#pragma once

#include "framework/Common/MIDI/VLMIDIDestinationReader.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLAppleSampler.hpp"
#include "platform/coremidi/MIDIServices.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The platform sampler with a MIDI input of its own: a private virtual destination on the
// shared MIDI client, whose three-byte channel messages play the sampler unit directly on
// the MIDI receive thread. Note-on plays (velocity 0 stops), note-off stops, control change
// passes to the unit unchanged; every other message is ignored.
//
// The destination's read block holds the sampler weakly: once the sampler is gone its
// messages are dropped. The destination lives until `destroyEndpoint()`.
class VLMIDISampler : public VLAppleSampler {
public:
    static constexpr const char* kDefaultName = "MIDI Sampler";

    // A sampler whose private destination is named `midiOutputName`, or "MIDI Sampler".
    // Control thread.
    static std::shared_ptr<VLMIDISampler> create(std::optional<std::string> midiOutputName = std::nullopt);

    // The destination (0 when there is none). Any thread.
    MIDIEndpointRef midiIn() const noexcept { return midiIn_.load(); }
    // "MIDI Sampler", whatever name the destination has.
    const std::string& name() const noexcept { return name_; }

    // Creates a virtual destination called `name` on `midiClient` into `midiIn`; a failure
    // is logged by its status name. Control thread.
    virtual void enableMIDI(MIDIClientRef midiClient, const std::string& name);

    // One message of the read path (status, two data bytes). MIDI thread.
    void handleMIDIMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Velocity above 0 plays the note, 0 stops it. Any thread but the render thread.
    virtual std::expected<void, Error> receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity,
                                                          std::uint8_t channel);
    // Passes the controller to the unit. Any thread but the render thread.
    virtual void midiCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);

    // The unit's note calls, without the running-engine check.
    std::expected<void, Error> play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel) override;
    std::expected<void, Error> stop(std::uint8_t noteNumber, std::uint8_t channel) override;

    // Disposes of the destination when there is one. Control thread.
    void destroyEndpoint();

    // Every event of the packet list, in order. MIDI thread.
    void handlePacketList(const MIDIPacketList* list);

private:
    VLMIDISampler() = default;

    std::atomic<MIDIEndpointRef> midiIn_{0};
    std::string name_ = kDefaultName;
    VLMIDIDestinationReader reader_;
};
