#include "platform/foundation/Resampler.hpp"

#include "platform/foundation/OSLog.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

const OSLog& resamplerLog() {
    static const OSLog log("org.velora.platform", "Resampler");
    return log;
}

bool validRate(double rate) noexcept { return std::isfinite(rate) && rate > 0; }

// Input frames kept while copying: more than the variable-rate filter reaches back and
// ahead at ratio 1, so priming fills it with real signal.
constexpr std::size_t kPrimingFrames = 512;

// Input frames beyond a block's nominal need that process() accepts without allocation.
constexpr std::size_t kInputMargin = 64;

} // namespace

std::expected<Resampler::Channels, std::string> Resampler::convert(const Channels& channels,
                                                                    double fromRate, double toRate) {
    if (channels.empty()) return channels;
    if (!validRate(fromRate) || !validRate(toRate)) return std::unexpected(std::string("invalid sample rate"));
    const std::size_t inFrames = channels[0].size();
    for (const auto& c : channels)
        if (c.size() != inFrames) return std::unexpected(std::string("channels of different lengths"));
    if (fromRate == toRate) return channels;
    if (channels.size() > kMaximumChannelCount) return std::unexpected(std::string("too many channels"));

    const auto wanted = static_cast<std::size_t>(std::llround(static_cast<double>(inFrames) * toRate / fromRate));
    Channels out(channels.size(), std::vector<float>(wanted, 0.0f));
    if (inFrames == 0 || wanted == 0) return out;
    std::vector<const float*> ins;
    std::vector<float*> outs;
    for (const auto& c : channels) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t used = 0;
    std::size_t made = 0;
    // The result holds exactly `wanted` frames; a short conversion ends in silence.
    if (soxr_error_t e = soxr_oneshot(fromRate, toRate, static_cast<unsigned>(channels.size()), ins.data(),
                                      inFrames, &used, outs.data(), wanted, &made, &io, &quality, nullptr))
        return std::unexpected(std::string("sample rate conversion failed: ") + e);
    return out;
}

std::unique_ptr<Resampler> Resampler::create(std::size_t channelCount, double inputRate, double outputRate,
                                             std::size_t maximumFrames, double maximumRate) {
    const char* problem = nullptr;
    if (channelCount == 0 || channelCount > kMaximumChannelCount) problem = "the channel count is 1 to 64";
    else if (!validRate(inputRate) || !validRate(outputRate)) problem = "a sample rate is not positive";
    else if (maximumFrames == 0) problem = "the maximum block is empty";
    else if (!std::isfinite(maximumRate) || maximumRate < 1.0) problem = "the maximum rate is below 1";
    if (problem) {
        os_log_with_type(resamplerLog(), OSLogType::error, "Resampler refused: %s", problem);
        return nullptr;
    }
    std::unique_ptr<Resampler> resampler(
        new Resampler(channelCount, inputRate, outputRate, maximumFrames, maximumRate));
    if (!resampler->start()) return nullptr;
    return resampler;
}

Resampler::Resampler(std::size_t channelCount, double inputRate, double outputRate, std::size_t maximumFrames,
                     double maximumRate)
    : channelCount_(channelCount), inputRate_(inputRate), outputRate_(outputRate),
      baseRatio_(inputRate / outputRate), maximumFrames_(maximumFrames), maximumRate_(maximumRate),
      maximumInputFrames_(static_cast<std::size_t>(
                              std::ceil(static_cast<double>(maximumFrames) * maximumRate * inputRate / outputRate)) +
                          kInputMargin),
      history_(channelCount, std::vector<float>(kPrimingFrames, 0.0f)),
      scratch_(channelCount, std::vector<float>(kPrimingFrames, 0.0f)), inputPointers_(channelCount),
      outputPointers_(channelCount) {}

Resampler::~Resampler() {
    if (soxr_) soxr_delete(soxr_);
}

bool Resampler::start() {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    // In variable-rate mode the first argument is the largest ratio the stream will use.
    soxr_ = soxr_create(maximumRate_ * baseRatio_, 1.0, static_cast<unsigned>(channelCount_), &error, &io,
                        &quality, nullptr);
    if (!soxr_ || error) {
        os_log_with_type(resamplerLog(), OSLogType::error, "Resampler refused: libsoxr: %s",
                         error ? error : "no converter");
        if (soxr_) soxr_delete(soxr_);
        soxr_ = nullptr;
        return false;
    }
    appliedRatio_ = ratio();
    soxr_set_io_ratio(soxr_, appliedRatio_, 0);
    return true;
}

void Resampler::setRate(double rate) noexcept {
    if (std::isnan(rate)) return;
    rate_.store(std::clamp(rate, kMinimumRate, maximumRate_), std::memory_order_relaxed);
}

std::size_t Resampler::inputFramesFor(std::size_t outputFrames) const noexcept {
    // Input given beyond the need of earlier blocks counts against this one, so a stream
    // fed by this count holds a bounded amount of input.
    const double need = static_cast<double>(outputFrames) * ratio() - surplus_;
    return need > 0 ? static_cast<std::size_t>(std::ceil(need)) : 0;
}

Resampler::Progress Resampler::process(std::span<const float* const> input, std::size_t inputFrames,
                                       std::span<float* const> output, std::size_t outputFrames) noexcept {
    if (input.size() < channelCount_ || output.size() < channelCount_ || draining_) return {};
    const double wanted = ratio();
    if (!resampling_) {
        if (wanted == 1.0) {
            const std::size_t frames = std::min(inputFrames, outputFrames);
            copyBlock(input, output, frames);
            return {frames, frames};
        }
        prime();
    }
    Progress progress;
    const float* const* in = input.data();
    // Priming throws away the output that repeats what the copy already gave, at ratio 1.
    if (pendingDiscard_ > 0) {
        for (std::size_t c = 0; c < channelCount_; ++c) outputPointers_[c] = scratch_[c].data();
        pendingDiscard_ -= run(in, inputFrames, outputPointers_.data(), pendingDiscard_, &progress.inputFrames);
        if (pendingDiscard_ > 0) return progress;
        for (std::size_t c = 0; c < channelCount_; ++c) inputPointers_[c] = input[c] + progress.inputFrames;
        in = inputPointers_.data();
        inputFrames -= progress.inputFrames;
    }
    if (wanted != appliedRatio_) {
        soxr_set_io_ratio(soxr_, wanted, 0);
        appliedRatio_ = wanted;
    }
    std::size_t used = 0;
    progress.outputFrames = run(in, inputFrames, output.data(), outputFrames, &used);
    progress.inputFrames += used;
    surplus_ = std::clamp(surplus_ + static_cast<double>(progress.inputFrames) -
                              static_cast<double>(outputFrames) * wanted,
                          -static_cast<double>(maximumInputFrames_), static_cast<double>(maximumInputFrames_));
    return progress;
}

std::size_t Resampler::drain(std::span<float* const> output, std::size_t outputFrames) noexcept {
    if (output.size() < channelCount_ || !resampling_) return 0;
    draining_ = true;
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(soxr_, nullptr, 0, &used, const_cast<float**>(output.data()), outputFrames, &made);
    return made;
}

void Resampler::reset() {
    soxr_clear(soxr_);
    appliedRatio_ = ratio();
    soxr_set_io_ratio(soxr_, appliedRatio_, 0);
    surplus_ = 0;
    resampling_ = false;
    draining_ = false;
    pendingDiscard_ = 0;
    historyPosition_ = 0;
    for (auto& h : history_) std::fill(h.begin(), h.end(), 0.0f);
}

void Resampler::copyBlock(std::span<const float* const> input, std::span<float* const> output,
                          std::size_t frames) noexcept {
    const std::size_t kept = std::min(frames, kPrimingFrames);
    for (std::size_t c = 0; c < channelCount_; ++c) {
        const float* in = input[c];
        if (output[c] != in) std::copy_n(in, frames, output[c]);
        // The ring keeps the last `kept` frames of the block.
        auto& ring = history_[c];
        std::size_t position = historyPosition_;
        for (std::size_t i = frames - kept; i < frames;) {
            const std::size_t run = std::min(frames - i, kPrimingFrames - position);
            std::copy_n(in + i, run, ring.data() + position);
            i += run;
            position = (position + run) % kPrimingFrames;
        }
    }
    historyPosition_ = (historyPosition_ + kept) % kPrimingFrames;
}

void Resampler::prime() noexcept {
    // The converter is still at ratio 1: it reads the copied frames, oldest first, and
    // everything it makes from them up to the present repeats the copy.
    resampling_ = true;
    pendingDiscard_ = kPrimingFrames;
    const std::size_t segments[2][2] = {{historyPosition_, kPrimingFrames}, {0, historyPosition_}};
    for (const auto& [start, end] : segments) {
        if (end == start) continue;
        for (std::size_t c = 0; c < channelCount_; ++c) {
            inputPointers_[c] = history_[c].data() + start;
            outputPointers_[c] = scratch_[c].data();
        }
        std::size_t used = 0;
        pendingDiscard_ -= run(inputPointers_.data(), end - start, outputPointers_.data(), pendingDiscard_, &used);
    }
}

std::size_t Resampler::run(const float* const* input, std::size_t inputFrames, float* const* output,
                           std::size_t outputFrames, std::size_t* used) noexcept {
    std::size_t made = 0;
    // A block without input passes a valid pointer: a null input would end the stream.
    soxr_process(soxr_, input, inputFrames, used, const_cast<float**>(output), outputFrames, &made);
    return made;
}

} // namespace platform
