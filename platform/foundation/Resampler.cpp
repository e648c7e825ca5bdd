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

// Input frames beyond a block's nominal need that process() accepts.
constexpr std::size_t kInputMargin = 64;

// Bytes libsoxr's variable-rate buffers may have read before they move their contents back
// to the start instead of growing.
constexpr double kBufferReachFrames = 0x8000 / sizeof(float);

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
    // The stream starts at ratio 1, as every stream does after warming.
    soxr_set_io_ratio(soxr_, 1.0, 0);
    return warm();
}

bool Resampler::warm() {
    // libsoxr halves the signal once per octave the largest ratio goes above 1 and grows each
    // stage's buffer to the most it has held plus the most one call writes to it. Silence
    // played through the lowest stage, then through the highest at once, with blocks and
    // held input larger than a stream ever has, brings every buffer to its final size.
    // The ratios have few binary digits and each plays a count of frames that advances the
    // read position by whole input frames, so the converter ends as a fresh one does at
    // ratio 1, only `warmLatency_` frames of silence later.
    const double largest = maximumRate_ * baseRatio_;
    int octaves = 0;
    for (double x = largest; x > 1; x *= 0.5) ++octaves;
    const double high = octaves > 0 ? std::ldexp(1.0, octaves - 1) + 0.25 : 1.25;
    int lowShift = 0;
    while (std::ldexp(0.75, -lowShift) > largest / 2) ++lowShift;
    const double low = std::ldexp(0.75, -lowShift);

    const std::size_t chunk = std::max<std::size_t>(maximumFrames_, 4096);
    const auto chunkInput = static_cast<std::size_t>(std::ceil(static_cast<double>(chunk) * largest)) + 1;
    const double held = 2.0 * static_cast<double>(maximumInputFrames_) + 2048;
    const double sweep = 3.0 * (kBufferReachFrames + held + static_cast<double>(chunkInput));
    const std::vector<float> silence(chunkInput, 0.0f);
    Channels made(channelCount_, std::vector<float>(chunk));
    std::vector<const float*> in(channelCount_, silence.data());
    std::vector<float*> out(channelCount_);
    for (std::size_t c = 0; c < channelCount_; ++c) out[c] = made[c].data();

    double fed = 0;
    double position = 0;
    auto step = [&](double ratio, std::size_t inputFrames, std::size_t outputFrames) {
        std::size_t used = 0;
        std::size_t done = 0;
        soxr_process(soxr_, in.data(), inputFrames, &used, out.data(), outputFrames, &done);
        fed += static_cast<double>(used);
        position += static_cast<double>(done) * ratio;
        return used + done;
    };
    // Plays at least `outputs` frames, a multiple of `multiple`, keeping `keep` input frames held.
    auto play = [&](double ratio, double outputs, double multiple, double keep) {
        soxr_set_io_ratio(soxr_, ratio, 0);
        outputs = std::ceil(outputs);
        double playedFrames = 0;
        int idle = 0;
        while (idle < 3 && (playedFrames < outputs || std::fmod(playedFrames, multiple) != 0)) {
            const double want = playedFrames < outputs ? std::min<double>(static_cast<double>(chunk), outputs - playedFrames)
                                                       : multiple - std::fmod(playedFrames, multiple);
            const double need = std::ceil(want * ratio + std::max(0.0, keep - (fed - position)));
            const double before = position;
            const bool moved = step(ratio, std::min(static_cast<std::size_t>(need), chunkInput),
                                    static_cast<std::size_t>(want)) > 0;
            playedFrames += (position - before) / ratio;
            idle = moved ? 0 : idle + 1;
        }
        return idle < 3;
    };
    const double octaveFrames = std::ldexp(1.0, std::max(octaves - 1, 0));
    // Below a largest ratio of 1 the lowest stage is the only one, and ratio 1 plays there.
    bool played = play(low, sweep, std::ldexp(4.0, lowShift), held) &&
                  (octaves == 0 || play(high, octaveFrames * sweep / high, 4, held)) &&
                  play(1.0, octaveFrames * 2048 + 1024.0 * (octaves + 1), 1, held);
    // What is left is silence the converter holds: it comes out ahead of the next input.
    while (played && step(1.0, 0, chunk) > 0) {}
    if (!played || fed < position) {
        os_log_with_type(resamplerLog(), OSLogType::error, "Resampler refused: libsoxr did not start");
        return false;
    }
    warmLatency_ = static_cast<std::size_t>(fed - position);
    appliedRatio_ = 1.0;
    for (auto& s : scratch_) s.resize(kPrimingFrames + warmLatency_);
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
    // The converter's buffers hold a block of at most maximumFrames() and input up to a
    // little beyond the need: the rest stays with the caller.
    outputFrames = std::min(outputFrames, maximumFrames_);
    const double need = static_cast<double>(outputFrames) * wanted - surplus_;
    inputFrames = std::min(inputFrames, static_cast<std::size_t>(std::max(0.0, std::ceil(need + kInputMargin))));
    Progress progress;
    const float* const* in = input.data();
    // Priming throws away the output that repeats what the copy already gave, at ratio 1.
    if (pendingDiscard_ > 0) {
        for (std::size_t c = 0; c < channelCount_; ++c) outputPointers_[c] = scratch_[c].data();
        pendingDiscard_ -= run(in, std::min(inputFrames, pendingDiscard_), outputPointers_.data(), pendingDiscard_,
                               &progress.inputFrames);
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
    soxr_process(soxr_, nullptr, 0, &used, const_cast<float**>(output.data()), std::min(outputFrames, maximumFrames_),
                 &made);
    return made;
}

void Resampler::reset() {
    // Clearing releases libsoxr's buffers: warming again sizes them for the new stream.
    soxr_clear(soxr_);
    soxr_set_io_ratio(soxr_, 1.0, 0);
    warm();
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
    // everything it makes from them up to the present repeats the silence of its warming
    // and the copy.
    resampling_ = true;
    pendingDiscard_ = kPrimingFrames + warmLatency_;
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
