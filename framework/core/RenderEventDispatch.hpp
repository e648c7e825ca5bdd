#pragma once

#include "platform/audiounit/AURenderEvent.hpp"

// Hands one render event to a kernel by its type: parameter and ramp events to
// `startRamp(address, value, rampDurationSampleFrames)`, MIDI events to
// `handleMIDIEvent`; other types are passed over. Render thread.
template <class Kernel>
inline void dispatchRenderEvent(Kernel& kernel, const AURenderEvent* event) noexcept {
    switch (event->head.eventType) {
    case AURenderEventType::Parameter:
    case AURenderEventType::ParameterRamp:
        kernel.startRamp(event->parameter.parameterAddress, event->parameter.value,
                         event->parameter.rampDurationSampleFrames);
        break;
    case AURenderEventType::MIDI: kernel.handleMIDIEvent(event->MIDI); break;
    default: break;
    }
}
