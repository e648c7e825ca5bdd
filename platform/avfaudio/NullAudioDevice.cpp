/*
 * Paces a callback from a worker thread. open() checks and stores the stream settings and points
 * one buffer list into a single sample block, start() launches run(), and run() hands that same
 * list to the callback each period. stop() ends and joins the thread. close() also drops the
 * callback, so start() fails until the next open().
 */
#include "platform/avfaudio/NullAudioDevice.hpp"

#include <chrono>

namespace platform {

NullAudioDevice::~NullAudioDevice() { close(); }

bool NullAudioDevice::open(double sampleRate, AVAudioFrameCount bufferFrames, AVAudioChannelCount channels,
                           AVAudioChannelCount, Callback callback, void* context, std::string& error) {
    // Written as a negation so that a NaN rate is refused too.
    if (!(sampleRate > 0) || bufferFrames == 0 || channels == 0 || channels > AudioBufferList::kMaxBuffers) {
        error = "null device: unusable stream settings";
        return false;
    }
    sampleRate_ = sampleRate;
    bufferFrames_ = bufferFrames;
    channels_ = channels;
    callback_ = callback;
    context_ = context;
    samples_.assign(static_cast<std::size_t>(channels) * bufferFrames, 0.0f);
    list_.mNumberBuffers = channels;
    for (AVAudioChannelCount c = 0; c < channels; ++c) {
        list_.mBuffers[c].mNumberChannels = 1;
        // Channels lie one after another: with 256 frames, channel 1 starts at sample 256.
        list_.mBuffers[c].mData = samples_.data() + static_cast<std::size_t>(c) * bufferFrames;
        list_.mBuffers[c].mDataByteSize = bufferFrames * sizeof(float);
    }
    return true;
}

bool NullAudioDevice::start(std::string& error) {
    if (!callback_) {
        error = "null device: not open";
        return false;
    }
    // A second start() while running keeps the existing thread.
    if (running_.exchange(true)) return true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void NullAudioDevice::stop() {
    running_.store(false);
    // Waits out the thread's current callback and sleep.
    if (thread_.joinable()) thread_.join();
}

void NullAudioDevice::close() {
    // Joining first keeps run() from calling a null callback.
    stop();
    callback_ = nullptr;
}

void NullAudioDevice::run() noexcept {
    using clock = std::chrono::steady_clock;
    // 256 frames at 44100 Hz give about 5.8 ms.
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bufferFrames_) / sampleRate_));
    auto next = clock::now();
    while (running_.load(std::memory_order_acquire)) {
        callback_(context_, list_, nullptr, bufferFrames_);
        next += period;
        const auto now = clock::now();
        if (now > next + 4 * period) next = now; // far behind: resume from the present
        std::this_thread::sleep_until(next);
    }
}

} // namespace platform
