#pragma once

#include "framework/Common/Nodes/Playback/Synth/VLSynthParameters.hpp"
#include "framework/core/VLGeneratorAudioUnitBase.hpp"

#include <cstdint>

// The synth's unit: publishes the fourteen-parameter tree over the synth kernel, processes in place into a
// cleared output (the core adds into it) and offers the note calls of the bridge functions. Control thread
// unless a call says otherwise.
class VLSynthAudioUnit final : public VLGeneratorAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }
    bool shouldClearOutputBuffer() const override { return true; }

    // Any thread.
    void playNote(std::uint8_t noteNumber, std::uint8_t velocity, float noteFrequency);
    // Any thread.
    void stopNote(std::uint8_t noteNumber, bool immediate);
    // Any thread.
    void sustainPedal(bool down);

protected:
    // The base, then the tree of `VLSynthParameters::tree` with each default set through it (ramped). Control
    // thread.
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnitBase::VLGeneratorAudioUnitBase;
};
