#pragma once

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <cstdint>

// The base of first-generation kernels: `process` renders stretches of frames,
// `startRamp` receives parameter and ramp events, and `processWithEvents` cuts a
// cycle at the events' sample times. The unit's render block prepares the
// kernel's buffers, then calls `processWithEvents`. Render thread throughout.
class DSPKernel {
public:
    virtual void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept = 0;
    virtual void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept = 0;
    virtual void handleMIDIEvent(const AUMIDIEvent&) noexcept {}
    virtual ~DSPKernel() = default;

    // Renders one cycle cut at the events' times; an event past the cycle renders no
    // frame beyond it and is not handled. Render thread.
    void processWithEvents(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                           const AURenderEvent* events) noexcept;

    // Parameter and ramp events go to `startRamp`, MIDI to `handleMIDIEvent`. Render thread.
    void handleOneEvent(const AURenderEvent* event) noexcept;
};
