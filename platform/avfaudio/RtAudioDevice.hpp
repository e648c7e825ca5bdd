#pragma once

#include "platform/avfaudio/AudioDevice.hpp"

#include <memory>
#include <optional>

class RtAudio;

namespace platform {

// An output device through RtAudio: ALSA, PulseAudio or the JACK server.
class RtAudioDevice : public AudioDevice {
public:
    enum class Backend { automatic, jack, alsa, pulse };

    // `clientName` names the stream (the JACK client); empty: `kStreamName`.
    explicit RtAudioDevice(Backend backend, std::string clientName = {});
    ~RtAudioDevice() override;

    // The sample rate of the JACK server the JACK backend would reach ($JACK_DEFAULT_SERVER,
    // else the default one), which every client of it runs at; none when no server answers
    // (a server that refuses a client is asked a few times, a while apart).
    // Never starts a server. Control thread.
    static std::optional<double> jackServerSampleRate();

    // True when the backend is compiled in and lists at least one output device. Control thread.
    static bool hasOutputDevice(Backend backend);

    bool open(double sampleRate, AVAudioFrameCount bufferFrames, AVAudioChannelCount channels,
              AVAudioChannelCount inputChannels, Callback callback, void* context, std::string& error) override;
    AVAudioChannelCount inputChannelCount() const override { return inputChannels_; }
    bool start(std::string& error) override;
    void stop() override;
    void close() override;

    double sampleRate() const override { return sampleRate_; }
    AVAudioFrameCount bufferFrames() const override { return bufferFrames_; }
    std::string name() const override { return name_; }
    // The stream's latency as the backend reports it, at least one buffer.
    double outputLatencySeconds() const override;

    // The client name the JACK backend registers. Any thread.
    static constexpr const char* kStreamName = "velora";

private:
    bool openStream(AVAudioChannelCount inputChannels, double sampleRate, AVAudioFrameCount bufferFrames,
                    std::string& error);
    static int onAudio(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                       void* user);

    Backend backend_;
    std::string clientName_;
    std::unique_ptr<RtAudio> audio_;
    double sampleRate_ = 0;
    AVAudioFrameCount bufferFrames_ = 0;
    AVAudioChannelCount channels_ = 0;
    AVAudioChannelCount inputChannels_ = 0;
    Callback callback_ = nullptr;
    void* context_ = nullptr;
    std::string name_;
};

} // namespace platform
