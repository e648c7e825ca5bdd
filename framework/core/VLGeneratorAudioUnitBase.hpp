#pragma once

#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The unit base of generators: no input bus, and the generator commands forwarded
// to the kernel. Control thread unless a command says otherwise.
class VLGeneratorAudioUnitBase : public VLAudioUnitBase {
public:
    bool shouldAllocateInputBus() const override { return false; }

    void setupIndividualWaveform(std::uint32_t waveform, std::uint32_t size) {
        if (auto* k = dsp()) k->setupIndividualWaveform(waveform, size);
    }
    void setIndividualWaveform(std::uint32_t waveform, float value, std::uint32_t index) {
        if (auto* k = dsp()) k->setIndividualWaveformValue(waveform, index, value);
    }
    void trigger() {
        if (auto* k = dsp()) k->trigger();
    }
    void triggerFrequency(float frequency, float amplitude) {
        if (auto* k = dsp()) k->triggerFrequencyAmplitude(frequency, amplitude);
    }
    void triggerType(std::uint32_t type, float amplitude) {
        if (auto* k = dsp()) k->triggerTypeAmplitude(static_cast<float>(type), amplitude);
    }
    bool isLooping() const {
        auto* k = dsp();
        return k && k->isLooping();
    }
    void toggleLooping() {
        if (auto* k = dsp()) k->toggleLooping();
    }
    void setTarget(AudioUnit unit) {
        if (auto* k = dsp()) k->setTarget(unit);
    }
    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat) {
        if (auto* k = dsp()) k->addMIDIEvent(status, data1, data2, beat);
    }

protected:
    using VLAudioUnitBase::VLAudioUnitBase;
};
