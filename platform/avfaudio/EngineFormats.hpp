#pragma once

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioTypes.hpp"

#include <optional>

namespace platform {

// The standard format (32-bit float, non-interleaved) at a rate and channel count. Control thread.
inline std::optional<AVAudioFormat> standardFormat(double sampleRate, AVAudioChannelCount channels) {
    return AVAudioFormat::standardFormat(sampleRate, channels);
}

// The rate and channels of a format; 0 for an absent format. Any thread.
inline double sampleRateOf(const std::optional<AVAudioFormat>& format) { return format ? format->sampleRate() : 0; }
inline AVAudioChannelCount channelCountOf(const std::optional<AVAudioFormat>& format) {
    return format ? format->channelCount() : 0;
}

} // namespace platform
