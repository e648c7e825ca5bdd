#include "platform/avfaudio/RtAudioDevice.hpp"
#include "platform/foundation/JackClientOpening.hpp"

#include <pthread.h>

#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <optional>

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

// Whether RtAudio may open JACK clients for `api`: the JACK backend, or any backend RtAudio
// chooses itself (it tries JACK first).
bool mayOpenJackClients(RtAudio::Api api) { return api == RtAudio::UNIX_JACK || api == RtAudio::UNSPECIFIED; }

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

std::optional<double> RtAudioDevice::jackServerSampleRate() {
    if (!compiled(RtAudio::UNIX_JACK)) return std::nullopt;
    jack_client_t* client = openJackClientPatiently("velora-rate");
    if (!client) return std::nullopt;
    const jack_nframes_t rate = ::jack_get_sample_rate(client);
    ::jack_client_close(client);
    if (rate == 0) return std::nullopt;
    return static_cast<double>(rate);
}

bool RtAudioDevice::hasOutputDevice(Backend backend) {
    const RtAudio::Api api = apiOf(backend);
    if (!compiled(api)) return false;
    // RtAudio opens JACK clients of its own to look at the devices.
    std::optional<JackClientOpeningLock> opening;
    if (mayOpenJackClients(api)) opening.emplace();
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
                         AVAudioChannelCount inputChannels, Callback callback, void* context, std::string& error) {
    close();
    callback_ = callback;
    context_ = context;
    channels_ = channels;
    // Recording is wanted, not required: without a usable input the stream plays only.
    if (inputChannels > 0 && openStream(inputChannels, sampleRate, bufferFrames, error)) return true;
    return openStream(0, sampleRate, bufferFrames, error);
}

bool RtAudioDevice::openStream(AVAudioChannelCount inputChannels, double sampleRate, AVAudioFrameCount bufferFrames,
                               std::string& error) {
    audio_.reset();
    const RtAudio::Api api = apiOf(backend_);
    if (!compiled(api)) {
        error = "RtAudio: backend not available";
        return false;
    }
    // RtAudio opens JACK clients of its own to look at the devices, and one for the stream.
    std::optional<JackClientOpeningLock> opening;
    if (mayOpenJackClients(api)) opening.emplace();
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
        out.nChannels = channels_;
        out.firstChannel = 0;
        RtAudio::StreamParameters in;
        if (inputChannels > 0) {
            in.deviceId = audio_->getDefaultInputDevice();
            RtAudio::DeviceInfo inputInfo = audio_->getDeviceInfo(in.deviceId);
            if (inputInfo.inputChannels == 0) {
                error = "RtAudio: default device has no inputs";
                audio_.reset();
                return false;
            }
            in.nChannels = std::min<unsigned int>(inputChannels, inputInfo.inputChannels);
            in.firstChannel = 0;
        }
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = clientName_;
        unsigned int frames = bufferFrames;
        unsigned int rate = static_cast<unsigned int>(sampleRate);
        if (audio_->getCurrentApi() == RtAudio::UNIX_JACK) {
            // The server fixes the rate; asking for another one fails.
            rate = info.preferredSampleRate ? info.preferredSampleRate : rate;
        }
        audio_->openStream(&out, inputChannels > 0 ? &in : nullptr, RTAUDIO_FLOAT32, rate, &frames,
                           &RtAudioDevice::onAudio, this, &options);
        sampleRate_ = audio_->getStreamSampleRate();
        if (sampleRate_ <= 0) sampleRate_ = rate;
        bufferFrames_ = frames;
        inputChannels_ = inputChannels > 0 ? in.nChannels : 0;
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
    // An abort, not a stop: RtAudio's JACK stop waits for a drain signal that its process
    // callback can send before the wait begins, and then waits forever. The abort skips
    // that hand-over and still returns after the last callback.
    try {
        if (audio_->isStreamRunning()) audio_->abortStream();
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

double RtAudioDevice::outputLatencySeconds() const {
    if (!audio_ || !audio_->isStreamOpen() || !(sampleRate_ > 0)) return AudioDevice::outputLatencySeconds();
    long frames = 0;
    try {
        frames = audio_->getStreamLatency();
    } catch (const RtAudioError&) {
    }
    return static_cast<double>(std::max<long>(frames, bufferFrames_)) / sampleRate_;
}

int RtAudioDevice::onAudio(void* output, void* input, unsigned int frames, double, unsigned int, void* user) {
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
    AudioBufferList captured;
    const AVAudioChannelCount inChannels =
        self->inputChannels_ < AudioBufferList::kMaxBuffers ? self->inputChannels_ : AudioBufferList::kMaxBuffers;
    if (input && inChannels > 0) {
        captured.mNumberBuffers = inChannels;
        auto* in = static_cast<float*>(input);
        for (AVAudioChannelCount c = 0; c < inChannels; ++c) {
            captured.mBuffers[c].mNumberChannels = 1;
            captured.mBuffers[c].mData = in + static_cast<std::size_t>(c) * frames;
            captured.mBuffers[c].mDataByteSize = frames * sizeof(float);
        }
    }
    // The JACK library ends its process thread by asynchronous cancellation when the stream
    // stops. The render callback is noexcept, so a cancellation unwinding through it would end
    // the whole program (std::terminate); held off for the cycle, it takes effect here, once
    // the cycle is done. Neither call waits or allocates.
    int cancelState = PTHREAD_CANCEL_ENABLE;
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    self->callback_(self->context_, list, input && inChannels > 0 ? &captured : nullptr, frames);
    ::pthread_setcancelstate(cancelState, nullptr);
    return 0;
}

} // namespace platform
