/*
 * Relays generator commands to the kernel that `dsp()` returns, looked up anew on each call.
 * Without a kernel a command is dropped, but the wake is still raised. Where there is a kernel,
 * the wake follows the kernel call, so the command has already been delivered by then.
 */
#pragma once

#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The unit base of generators: no input bus, and the generator commands forwarded
// to the kernel, each raising the unit's wake. Control thread unless a command says otherwise.
class VLGeneratorAudioUnitBase : public VLAudioUnitBase {
public:
    bool shouldAllocateInputBus() const override { return false; }

    void setupIndividualWaveform(std::uint32_t waveform, std::uint32_t size) {
        if (auto* k = dsp()) k->setupIndividualWaveform(waveform, size);
        raiseWake();
    }
    void setIndividualWaveform(std::uint32_t waveform, float value, std::uint32_t index) {
        // The kernel takes the index before the value, the reverse of this method's order; both
        // convert implicitly, so a mix-up would still compile.
        if (auto* k = dsp()) k->setIndividualWaveformValue(waveform, index, value);
        raiseWake();
    }
    void trigger() {
        if (auto* k = dsp()) k->trigger();
        raiseWake();
    }
    void triggerFrequency(float frequency, float amplitude) {
        if (auto* k = dsp()) k->triggerFrequencyAmplitude(frequency, amplitude);
        raiseWake();
    }
    void triggerType(std::uint32_t type, float amplitude) {
        // The kernel takes the type as a float, which is exact up to 16777216; 16777217 would
        // arrive as 16777216.
        if (auto* k = dsp()) k->triggerTypeAmplitude(static_cast<float>(type), amplitude);
        raiseWake();
    }
    bool isLooping() const {
        auto* k = dsp();
        // A pure query: it raises no wake, and answers false without a kernel.
        return k && k->isLooping();
    }
    void toggleLooping() {
        if (auto* k = dsp()) k->toggleLooping();
        raiseWake();
    }
    void setTarget(AudioUnit unit) {
        if (auto* k = dsp()) k->setTarget(unit);
        raiseWake();
    }
    void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat) {
        if (auto* k = dsp()) k->addMIDIEvent(status, data1, data2, beat);
        raiseWake();
    }

protected:
    using VLAudioUnitBase::VLAudioUnitBase;
};
