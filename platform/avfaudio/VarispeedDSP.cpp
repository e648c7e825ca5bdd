/*
 * Pulls input at the playback rate and either copies it or passes it through the resampler. In the
 * second case pulled frames wait in pending_ until the resampler takes them, and its output waits
 * in queue_ until a cycle serves it. The counts apply to all channels alike, so the channels stay
 * aligned. Prepare must come first, as render fails without a resampler.
 */
#include "platform/avfaudio/VarispeedDSP.hpp"

#include "platform/avfaudio/AudioBufferList.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform {

void VarispeedDSP::prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) {
    // The pointer arrays in render have kMaxBuffers entries, which the channel count must not
    // exceed.
    channels_ = std::clamp(channelCount, 1, static_cast<int>(AudioBufferList::kMaxBuffers));
    maximumFrames_ = std::max<std::uint32_t>(maximumFrames, 1);
    resampler_ = Resampler::create(static_cast<std::size_t>(channels_), sampleRate, sampleRate, maximumFrames_,
                                   kMaximumRate);
    const std::size_t inputRoom = static_cast<std::size_t>(std::ceil(kMaximumRate * maximumFrames_)) + 64;
    // Twice a cycle's largest pull leaves room for leftovers beside new input: 512 frames give
    // 2112, doubled to 4224.
    pending_.assign(static_cast<std::size_t>(channels_), std::vector<float>(2 * inputRoom));
    queue_.assign(static_cast<std::size_t>(channels_), std::vector<float>(4 * std::size_t{maximumFrames_} + 64));
    last_.assign(static_cast<std::size_t>(channels_), 0.0f);
    resampling_ = false;
    carry_ = 0.0;
    pendingCount_ = queueCount_ = 0;
}

void VarispeedDSP::reset() noexcept {
    // The converter is fresh from prepare(); a reset between cycles restarts the counts.
    resampling_ = false;
    carry_ = 0.0;
    pendingCount_ = queueCount_ = 0;
    std::fill(last_.begin(), last_.end(), 0.0f);
}

bool VarispeedDSP::render(std::span<float> values, BuiltInEffectInput& input, float* const* output,
                          std::uint32_t frames) noexcept {
    // Returning early on zero frames also protects the read of frame frames - 1 below.
    if (!resampler_ || frames == 0) return resampler_ != nullptr;
    const double rate = values[0];
    const double wanted = carry_ + rate * frames;
    // At rate 0.25 and 511 frames, 127.75 are wanted: 127 are pulled and 0.75 carried, so the next
    // cycle wants 128.5 and pulls 128.
    auto inputFrames = static_cast<std::uint32_t>(std::floor(wanted));
    inputFrames = std::min(inputFrames, input.capacity());
    carry_ = wanted - inputFrames;
    const float* const* in = input.pull(inputFrames);
    if (in == nullptr) return false;
    const auto channels = static_cast<std::size_t>(channels_);

    // Once resampling has begun it continues even when the rate returns to 1, since a direct copy
    // would jump past the frames still in pending_ and queue_. Only reset or prepare goes back to
    // copying.
    if (!resampling_ && rate == 1.0) {
        // The copying stretch: the resampler copies the block and remembers it for priming.
        resampler_->process(std::span<const float* const>(in, channels), inputFrames,
                            std::span<float* const>(output, channels), frames);
        for (std::size_t c = 0; c < channels; ++c) last_[c] = output[c][frames - 1];
        return true;
    }
    resampling_ = true;
    resampler_->setRate(rate);

    // Append the pulled input to what the resampler left last time.
    const std::size_t room = pending_[0].size() - pendingCount_;
    const std::size_t taken = std::min<std::size_t>(inputFrames, room);
    for (std::size_t c = 0; c < channels; ++c)
        std::memcpy(pending_[c].data() + pendingCount_, in[c], taken * sizeof(float));
    pendingCount_ += taken;

    std::array<const float*, AudioBufferList::kMaxBuffers> from{};
    std::array<float*, AudioBufferList::kMaxBuffers> to{};
    // A second pass tops up a queue the first left short, and the limit of two bounds the work per
    // cycle. No output means the resampler needs more input, so the loop ends.
    for (int pass = 0; pass < 2 && queueCount_ < frames; ++pass) {
        const std::size_t space = std::min<std::size_t>(queue_[0].size() - queueCount_, maximumFrames_);
        for (std::size_t c = 0; c < channels; ++c) {
            from[c] = pending_[c].data();
            to[c] = queue_[c].data() + queueCount_;
        }
        const auto progress = resampler_->process(std::span<const float* const>(from.data(), channels), pendingCount_,
                                                  std::span<float* const>(to.data(), channels), space);
        // Unread input moves to the front, where the next pass or cycle expects it.
        for (std::size_t c = 0; c < channels; ++c)
            std::memmove(pending_[c].data(), pending_[c].data() + progress.inputFrames,
                         (pendingCount_ - progress.inputFrames) * sizeof(float));
        pendingCount_ -= progress.inputFrames;
        queueCount_ += progress.outputFrames;
        if (progress.outputFrames == 0) break;
    }

    const std::size_t served = std::min<std::size_t>(queueCount_, frames);
    for (std::size_t c = 0; c < channels; ++c) {
        std::memcpy(output[c], queue_[c].data(), served * sizeof(float));
        // Updated before the fill: if 500 of 512 frames are served, the last 12 repeat sample 499.
        // With none served, the value from an earlier cycle is held.
        if (served > 0) last_[c] = output[c][served - 1];
        std::fill(output[c] + served, output[c] + frames, last_[c]);
        std::memmove(queue_[c].data(), queue_[c].data() + served, (queueCount_ - served) * sizeof(float));
    }
    queueCount_ -= served;
    return true;
}

} // namespace platform
