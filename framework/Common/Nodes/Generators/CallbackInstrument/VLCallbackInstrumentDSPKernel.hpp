#pragma once

#include "framework/core/RenderCallbackSlot.hpp"
#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <atomic>
#include <cstdint>

// The callback instrument's kernel: makes no sound, counts the frames it renders and hands
// every three-byte MIDI event of its cycles to the callback, at the event's frame. No
// parameters. The callback runs on the render thread and must return quickly.
class VLCallbackInstrumentDSPKernel : public VLSoundpipeKernel {
public:
    using Callback = RenderCallbackSlot<void(std::uint8_t, std::uint8_t, std::uint8_t)>;

    // Adds the frames to `count`; writes nothing. Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void startRamp(AUParameterAddress, AUValue, std::uint32_t) noexcept override {}
    // Events of exactly three bytes go to the callback unchanged. Render thread.
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override;

    void setBuffer(AudioBufferList* out) noexcept { outBufferListPtr = out; }

    AudioBufferList* outBufferListPtr = nullptr;
    std::atomic<std::int32_t> count{0};
    std::atomic<std::int32_t> lastFrameCount{0};
    std::atomic<bool> updateTime{false};
    std::atomic<bool> started{false};
    std::atomic<bool> resetted{false};
    Callback callback;
};
