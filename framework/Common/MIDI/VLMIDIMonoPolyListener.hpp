#pragma once

#include "framework/Common/MIDI/VLMIDIListener.hpp"

#include <cstdint>

// The mono/poly mode that channel-mode controllers 126 (mono) and 127 (poly) set;
// `monoPolyChange` runs after every change. The caller's thread.
class VLMIDIMonoPolyListener : public VLMIDIListener {
public:
    explicit VLMIDIMonoPolyListener(bool mono) : monoMode_(mono) {}
    bool monoMode() const noexcept { return monoMode_; }
    void setMonoMode(bool mono) noexcept { monoMode_ = mono; }

    // Value, channel and offset are not used.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::uint64_t offset);
    using VLMIDIListener::receivedMIDIController;
    // Called after every change of the mode; empty here.
    virtual void monoPolyChange() {}

private:
    bool monoMode_;
};
