#pragma once

#include "framework/Common/MIDI/VLMIDIListener.hpp"

#include <cstdint>

// The OMNI mode that channel-mode controllers 125 (on) and 124 (off) set; `omniStateChange`
// runs after every change. The caller's thread.
class VLMIDIOMNIListener : public VLMIDIListener {
public:
    explicit VLMIDIOMNIListener(bool omni) : omniMode_(omni) {}
    bool omniMode() const noexcept { return omniMode_; }
    void setOmniMode(bool omni) noexcept { omniMode_ = omni; }

    // Value, channel and offset are not used.
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::uint64_t offset);
    using VLMIDIListener::receivedMIDIController;
    // Called after every change of the mode; empty here.
    virtual void omniStateChange() {}

private:
    bool omniMode_;
};
