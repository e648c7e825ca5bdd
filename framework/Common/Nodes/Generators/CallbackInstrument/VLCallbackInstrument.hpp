#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrumentAudioUnit.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

#include <cstdint>
#include <functional>
#include <memory>

// A node that makes no sound: notes played on it and MIDI that reaches its unit (through its
// `midiInstrument`, say) become calls of one callback with the message's three bytes.
// Direct note calls reach the callback at once on the caller's thread, MIDI at the unit on
// the render thread, at the event's frame. Control thread.
class VLCallbackInstrument : public VLPolyphonicNode,
                             public VLComponent<VLCallbackInstrument, VLCallbackInstrumentAudioUnit> {
public:
    static constexpr const char* kClassName = "VLCallbackInstrument";
    using Callback = VLCallbackInstrumentAudioUnit::Callback;

    // Instrument "clbk" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A node over a new unit, attached to the shared engine; its callback does nothing and is
    // not installed on the unit until it is set.
    static std::shared_ptr<VLCallbackInstrument> create();
    ~VLCallbackInstrument() override;

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLCallbackInstrumentAudioUnit>& internalAU() const noexcept { return internalAU_; }

    const Callback& callback() const noexcept { return callback_; }
    // Stores the callback and, while a unit exists, installs it on the unit.
    void setCallback(Callback callback);

    // The unit's `startNote` with the note and velocity; channel and adjustment are not used.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLPolyphonicNode::play;
    // The unit's `stopNote`.
    void stop(std::uint8_t noteNumber) override;

private:
    VLCallbackInstrument() = default;

    std::shared_ptr<VLCallbackInstrumentAudioUnit> internalAU_;
    Callback callback_ = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
};
