#pragma once

#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrumentDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <cstdint>
#include <functional>

// The callback instrument's unit (an older-kind unit holding its kernel): no parameters, one
// output bus that renders silence, and the kernel's callback, which direct note calls reach
// at once on their caller's thread and MIDI events reach on the render thread.
class VLCallbackInstrumentAudioUnit final : public VLBufferedKernelUnit<VLCallbackInstrumentDSPKernel> {
public:
    using Callback = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    // Installs the kernel's callback, replacing the previous one (freed once no call uses it). Control thread.
    void setCallback(Callback callback) { kernel_.callback.set(std::move(callback)); }
    // 0x90, note, velocity and 0x80, note, 0 to the callback, at once. Any thread.
    void startNote(std::uint8_t note, std::uint8_t velocity) { kernel_.callback.call(0x90, note, velocity); }
    void stopNote(std::uint8_t note) { kernel_.callback.call(0x80, note, 0); }

    // The kernel's started flag; it changes only what `isPlaying` reports. Any thread.
    void start() override { kernel_.started.store(true); }
    void stop() override { kernel_.started.store(false); }
    bool isPlaying() const override { return kernel_.started.load(); }
    void setShouldBypassEffect(bool bypass) override { kernel_.started.store(!bypass); }
    void destroy() {}

protected:
    void createParameters() override;

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;
};
