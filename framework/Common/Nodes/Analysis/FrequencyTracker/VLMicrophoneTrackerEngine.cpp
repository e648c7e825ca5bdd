/*
 * Taps the shared engine's input node and runs the pitch tracker on its first channel. The tap
 * callback only copies samples; a block on the main queue feeds them to the tracker and stores the
 * estimates in atomics. `fetching_` records whether the tap is in place, which makes repeated
 * `start` and `stop` calls harmless.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLMicrophoneTrackerEngine.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLTrackerSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <vector>

namespace {
// The rate of the engine's input node as its output bus delivers it.
double inputRate() {
    // Falls back to the device's rate when the node reports no format.
    const auto format = VLManager::engine()->inputNode()->outputFormatForBus(0);
    return format ? format->sampleRate() : VLManager::deviceSampleRate();
}
} // namespace

std::shared_ptr<VLMicrophoneTrackerEngine> VLMicrophoneTrackerEngine::create(std::uint32_t hopSize,
                                                                             std::uint32_t peakCount) {
    // A shared pointer must own the engine before `start` is called, because the tap finds it
    // through `weak_from_this`.
    std::shared_ptr<VLMicrophoneTrackerEngine> engine(new VLMicrophoneTrackerEngine(hopSize, peakCount));
    engine->setUpTracker(inputRate());
    return engine;
}

VLMicrophoneTrackerEngine::VLMicrophoneTrackerEngine(std::uint32_t hopSize, std::uint32_t peakCount)
    : hopSize_(hopSize), peakCount_(peakCount) {}

VLMicrophoneTrackerEngine::~VLMicrophoneTrackerEngine() {
    stop();
    sp_ptrack_destroy(&ptrack_);
    sp_destroy(&sp_);
}

void VLMicrophoneTrackerEngine::setUpTracker(double rate) {
    if (!sp_ && sp_create(&sp_) != SP_OK) return;
    sp_->sr = static_cast<int>(rate);
    sp_->nchan = 1;
    VLTrackerSettings::renewTracker(sp_, &ptrack_, hopSize_, peakCount_);
}

void VLMicrophoneTrackerEngine::start() {
    if (fetching_) return;
    const auto input = VLManager::engine()->inputNode();
    // The input rate may have changed since the tracker was made. One made for 48000 Hz and fed
    // 44100 Hz would read a 440 Hz tone as about 479 Hz.
    if (const double rate = inputRate(); sp_ && rate != sp_->sr) setUpTracker(rate);
    // A strong pointer held by the tap would keep the engine alive, and its destructor, which
    // removes the tap, would never run.
    std::weak_ptr<VLMicrophoneTrackerEngine> weak = weak_from_this();
    input->installTap(0, kBufferFrames, std::nullopt, [weak](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
        if (auto self = weak.lock())
            self->microphone(&buffer->audioBufferList(), buffer->frameLength(), buffer->format().channelCount());
    });
    // Asks the node instead of assuming success, so that after a tap that did not take, `start`
    // can be tried again.
    fetching_ = input->hasTap(0);
}

void VLMicrophoneTrackerEngine::stop() {
    if (!fetching_) return;
    fetching_ = false;
    VLManager::engine()->inputNode()->removeTap(0);
}

void VLMicrophoneTrackerEngine::microphone(const AudioBufferList* bufferList, std::uint32_t bufferSize,
                                           std::uint32_t) {
    // The block below runs after this call has returned, so it owns a copy of the samples and not
    // a pointer into the tap's buffer.
    std::vector<float> samples;
    if (bufferList && bufferList->mNumberBuffers > 0 && bufferList->mBuffers[0].mData) {
        const float* first = bufferList->channel(0);
        // The byte size caps the frame count: 4096 bytes hold 1024 floats, so a stated length of
        // 2000 copies 1024.
        const std::uint32_t available = bufferList->mBuffers[0].mDataByteSize / sizeof(float);
        samples.assign(first, first + std::min(bufferSize, available));
    }
    std::weak_ptr<VLMicrophoneTrackerEngine> weak = weak_from_this();
    DispatchQueue::main()->async([weak, samples = std::move(samples)] {
        auto self = weak.lock();
        if (!self) return;
        // With no samples or no tracker these stay 0, and 0 replaces the former estimates.
        SPFLOAT frequency = 0.0f, amplitude = 0.0f;
        if (self->ptrack_)
            for (const float sample : samples) sp_ptrack_compute(self->sp_, self->ptrack_, &sample, &frequency, &amplitude);
        self->frequency_.store(frequency, std::memory_order_relaxed);
        self->amplitude_.store(amplitude, std::memory_order_relaxed);
    });
}
