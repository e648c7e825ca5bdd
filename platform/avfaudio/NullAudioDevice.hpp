#pragma once

#include "platform/avfaudio/AudioDevice.hpp"

#include <atomic>
#include <thread>
#include <vector>

namespace platform {

// An output device without hardware: its own thread calls back once per buffer
// period, paced by the steady clock, and discards the audio. A thread that
// falls more than a few periods behind resumes from the present instead of
// catching up in a burst.
class NullAudioDevice : public AudioDevice {
public:
    ~NullAudioDevice() override;

    // Records nothing: `inputChannels` is ignored.
    bool open(double sampleRate, AVAudioFrameCount bufferFrames, AVAudioChannelCount channels,
              AVAudioChannelCount inputChannels, Callback callback, void* context, std::string& error) override;
    bool start(std::string& error) override;
    void stop() override;
    void close() override;

    double sampleRate() const override { return sampleRate_; }
    AVAudioFrameCount bufferFrames() const override { return bufferFrames_; }
    std::string name() const override { return "null"; }

private:
    void run() noexcept;

    double sampleRate_ = 44100.0;
    AVAudioFrameCount bufferFrames_ = 256;
    AVAudioChannelCount channels_ = 2;
    Callback callback_ = nullptr;
    void* context_ = nullptr;
    std::vector<float> samples_;
    AudioBufferList list_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace platform
