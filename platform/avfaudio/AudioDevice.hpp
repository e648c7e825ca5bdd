#pragma once

#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <memory>
#include <string>

namespace platform {

// An output device that calls back for audio in real time.
class AudioDevice {
public:
    // Fills `output` (non-interleaved, one buffer per channel) with `frames`
    // frames; `input` holds the frames the device captured meanwhile, or is null
    // when the device records nothing. Called on the device's render thread.
    using Callback = void (*)(void* context, const AudioBufferList& output, const AudioBufferList* input,
                              AVAudioFrameCount frames) noexcept;

    virtual ~AudioDevice() = default;

    // Opens the device with the wanted rate and buffer size (the device may
    // choose others; read them afterwards), recording `inputChannels` channels
    // when it can (0: none; `inputChannelCount()` says what it got). False with a
    // message on failure. Control thread.
    virtual bool open(double sampleRate, AVAudioFrameCount bufferFrames, AVAudioChannelCount channels,
                      AVAudioChannelCount inputChannels, Callback callback, void* context, std::string& error) = 0;
    virtual AVAudioChannelCount inputChannelCount() const { return 0; }
    // Starts and stops the callbacks; stop returns after the last callback ended. Control thread.
    virtual bool start(std::string& error) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;

    virtual double sampleRate() const = 0;
    virtual AVAudioFrameCount bufferFrames() const = 0;
    virtual std::string name() const = 0;
    // Seconds from the start of a callback to when its first frame is heard (by default
    // one buffer). Control thread, after `open`.
    virtual double outputLatencySeconds() const {
        return sampleRate() > 0 ? static_cast<double>(bufferFrames()) / sampleRate() : 0.0;
    }
};

} // namespace platform
