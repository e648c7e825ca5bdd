#pragma once

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/audiounit/AURenderPullInputBlock.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <cstdint>
#include <functional>

// A unit's internal render as a callable a unit installs and a host may call directly with its
// own event list (null when none). Render thread.
using AUInternalRenderBlock =
    std::function<OSStatus(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                           AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                           const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock)>;
