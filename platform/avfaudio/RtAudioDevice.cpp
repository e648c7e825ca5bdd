#include "platform/avfaudio/RtAudioDevice.hpp"

#include <rtaudio/RtAudio.h>

namespace platform {

namespace {

RtAudio::Api apiOf(RtAudioDevice::Backend backend) {
    switch (backend) {
    case RtAudioDevice::Backend::jack: return RtAudio::UNIX_JACK;
    case RtAudioDevice::Backend::alsa: return RtAudio::LINUX_ALSA;
    case RtAudioDevice::Backend::pulse: return RtAudio::LINUX_PULSE;
    case RtAudioDevice::Backend::automatic: break;
    }
    return RtAudio::UNSPECIFIED;
}

bool compiled(RtAudio::Api api) {
    if (api == RtAudio::UNSPECIFIED) return true;
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (auto a : apis)
        if (a == api) return true;
    return false;
}

} // namespace

RtAudioDevice::RtAudioDevice(Backend backend, std::string clientName)
    : backend_(backend), clientName_(clientName.empty() ? std::string(kStreamName) : std::move(clientName)) {}

RtAudioDevice::~RtAudioDevice() { close(); }

bool RtAudioDevice::hasOutputDevice(Backend backend) {
    const RtAudio::Api api = apiOf(backend);
    if (!compiled(api)) return false;
    try {
        RtAudio probe(api);
        probe.showWarnings(false);
        const unsigned int count = probe.getDeviceCount();
        for (unsigned int i = 0; i < count; ++i) {
            RtAudio::DeviceInfo info = probe.getDeviceInfo(i);
            if (info.probed && info.outputChannels > 0) return true;
        }
    } catch (const RtAudioError&) {
    }
    return false;
}

bool RtAudioDevice::open(double sampleRate, AVAudioFrameCount bufferFrames, AVAudioChannelCount channels,
                         Callback callback, void* context, std::string& error) {
    close();
    const RtAudio::Api api = apiOf(backend_);
    if (!compiled(api)) {
        error = "RtAudio: backend not available";
        return false;
    }
    try {
        audio_ = std::make_unique<RtAudio>(api);
        audio_->showWarnings(false);
        if (audio_->getDeviceCount() == 0) {
            error = "RtAudio: no output device";
            audio_.reset();
            return false;
        }
        RtAudio::StreamParameters out;
        out.deviceId = audio_->getDefaultOutputDevice();
        RtAudio::DeviceInfo info = audio_->getDeviceInfo(out.deviceId);
        if (info.outputChannels == 0) {
            error = "RtAudio: default device has no outputs";
            audio_.reset();
            return false;
        }
        out.nChannels = channels;
        out.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = clientName_;
        callback_ = callback;
        context_ = context;
        channels_ = channels;
        unsigned int frames = bufferFrames;
        unsigned int rate = static_cast<unsigned int>(sampleRate);
        if (api == RtAudio::UNIX_JACK || audio_->getCurrentApi() == RtAudio::UNIX_JACK) {
            // The server fixes the rate; asking for another one fails.
            rate = info.preferredSampleRate ? info.preferredSampleRate : rate;
        }
        audio_->openStream(&out, nullptr, RTAUDIO_FLOAT32, rate, &frames, &RtAudioDevice::onAudio, this, &options);
        sampleRate_ = audio_->getStreamSampleRate();
        if (sampleRate_ <= 0) sampleRate_ = rate;
        bufferFrames_ = frames;
        name_ = RtAudio::getApiName(audio_->getCurrentApi()) + ":" + info.name;
        return true;
    } catch (const RtAudioError& e) {
        error = std::string("RtAudio: ") + e.getMessage();
        audio_.reset();
        return false;
    }
}

bool RtAudioDevice::start(std::string& error) {
    if (!audio_ || !audio_->isStreamOpen()) {
        error = "RtAudio: stream not open";
        return false;
    }
    try {
        if (!audio_->isStreamRunning()) audio_->startStream();
        return true;
    } catch (const RtAudioError& e) {
        error = std::string("RtAudio: ") + e.getMessage();
        return false;
    }
}

void RtAudioDevice::stop() {
    if (!audio_) return;
    try {
        if (audio_->isStreamRunning()) audio_->stopStream();
    } catch (const RtAudioError&) {
    }
}

void RtAudioDevice::close() {
    if (!audio_) return;
    stop();
    try {
        if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const RtAudioError&) {
    }
    audio_.reset();
}

int RtAudioDevice::onAudio(void* output, void*, unsigned int frames, double, unsigned int, void* user) {
    auto* self = static_cast<RtAudioDevice*>(user);
    AudioBufferList list;
    const AVAudioChannelCount channels =
        self->channels_ < AudioBufferList::kMaxBuffers ? self->channels_ : AudioBufferList::kMaxBuffers;
    list.mNumberBuffers = channels;
    auto* base = static_cast<float*>(output);
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mData = base + static_cast<std::size_t>(c) * frames;
        list.mBuffers[c].mDataByteSize = frames * sizeof(float);
    }
    self->callback_(self->context_, list, frames);
    return 0;
}

} // namespace platform
