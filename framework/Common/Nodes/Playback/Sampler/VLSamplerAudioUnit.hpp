#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSamplerParameters.hpp"
#include "framework/core/Sampler/VLSampleDescriptor.hpp"
#include "framework/core/VLGeneratorAudioUnitBase.hpp"

#include <array>
#include <cstdint>

// The sampler's unit: publishes the forty-parameter tree over the sampler kernel, processes in place into a
// cleared output and offers the sampler's commands through the bridge functions. Control thread unless a
// command says otherwise.
class VLSamplerAudioUnit final : public VLGeneratorAudioUnitBase {
public:
    using Parameters = VLSamplerParameters;

    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }
    bool shouldClearOutputBuffer() const override { return true; }

    // The unit's own number of each node property, by kernel address (40 is the ramp time); the node writes
    // them when it sets a value without the tree, nothing reads them for sound. Control thread.
    double number(AUParameterAddress address) const noexcept;
    void setNumber(AUParameterAddress address, double value) noexcept;

    void stopAllVoices();
    void restartGlobalVibrato();
    void restartVoices();
    bool loadSampleData(const VLSampleDataDescriptor& descriptor);
    bool loadCompressedSampleFile(const VLSampleFileDescriptor& descriptor);
    void unloadAllSamples();
    void setNoteFrequency(std::int32_t noteNumber, float noteFrequency);
    void buildSimpleKeyMap();
    void buildKeyMap();
    void setLoop(bool thruRelease);
    // Any thread.
    void playNote(std::uint8_t noteNumber, std::uint8_t velocity, double perNoteAdjustment);
    // Any thread.
    void stopNote(std::uint8_t noteNumber, bool immediate);
    // Any thread.
    void sustainPedal(bool down);

protected:
    // The base, then the tree of `VLSamplerParameters::tree` with each value set through it. Control thread.
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnitBase::VLGeneratorAudioUnitBase;

    std::array<double, VLSamplerParameters::kAddressCount> numbers_{};
};
