#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Sample-rate conversion over libsoxr: whole buffers between any two rates, and a
// streaming converter whose playback rate may change between blocks.
//
// The streaming converter takes blocks of input and gives blocks of output. Its ratio
// (input frames per output frame) is the playback rate times input rate / output rate;
// a rate change takes effect at the next block without a break in the waveform, and the
// anti-alias filter follows the ratio. While the ratio is exactly 1 and has been since
// creation or reset, a block is copied unchanged. When the ratio first leaves 1 the
// converter primes itself with the input it copied last, so the stream goes on without a
// gap; from then on it resamples (at ratio 1 too, with its filter's latency) until reset.
//
// Render thread: process() and drain() lock, wait and allocate nothing from the first block.
// libsoxr grows its buffers the first time a stream holds more than before and releases
// them when it clears a stream, so create() and reset() play silence through the
// converter at its lowest and largest ratios, with larger blocks than any stream has, until
// its buffers reach their final size, and leave it as a fresh stream at ratio 1 a known
// number of silent frames behind, which priming throws away. A block holds at most
// maximumFrames() output; input beyond a little more than inputFramesFor() counts stays
// with the caller, so the converter never holds more than its buffers were sized for.
// Warming costs time on the control thread that grows with the largest ratio (about a
// hundred thousand frames of silence per channel at a largest ratio of 4).

typedef struct soxr* soxr_t;

namespace platform {

class Resampler {
public:
    using Channels = std::vector<std::vector<float>>;

    // How much of a block process() used and made.
    struct Progress {
        std::size_t inputFrames = 0;
        std::size_t outputFrames = 0;
    };

    static constexpr std::size_t kMaximumChannelCount = 64;
    static constexpr double kMinimumRate = 1.0 / 32.0;

    // `channels` (equal lengths) from `fromRate` to `toRate`: exactly
    // round(frames * toRate / fromRate) frames per channel; equal rates give a copy. An
    // error names a bad rate, unequal lengths or a failed conversion. Any thread except the
    // render thread.
    static std::expected<Channels, std::string> convert(const Channels& channels, double fromRate,
                                                        double toRate);

    // A streaming converter of `channelCount` channels from `inputRate` to `outputRate`,
    // for output blocks of up to `maximumFrames` and playback rates from kMinimumRate to
    // `maximumRate` (at least 1). Null, with a logged error, for values out of range.
    // Control thread.
    static std::unique_ptr<Resampler> create(std::size_t channelCount, double inputRate,
                                             double outputRate, std::size_t maximumFrames,
                                             double maximumRate = 1.0);

    // Control thread.
    ~Resampler();

    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    std::size_t channelCount() const noexcept { return channelCount_; }
    std::size_t maximumFrames() const noexcept { return maximumFrames_; }
    double maximumRate() const noexcept { return maximumRate_; }

    // Input frames a block may hold at any rate without allocation. Any thread.
    std::size_t maximumInputFrames() const noexcept { return maximumInputFrames_; }

    // The playback rate, clamped to kMinimumRate...maximumRate(); a value that is not a
    // number is ignored. Takes effect at the next process(). Any thread.
    void setRate(double rate) noexcept;
    double rate() const noexcept { return rate_.load(std::memory_order_relaxed); }

    // Input frames per output frame at the present rate. Any thread.
    double ratio() const noexcept { return rate() * baseRatio_; }

    // Input frames that yield about `outputFrames` at the present rate. Any thread.
    std::size_t inputFramesFor(std::size_t outputFrames) const noexcept;

    // Converts `inputFrames` frames of `input` (one pointer per channel) into at most
    // `outputFrames` frames of `output` (at most maximumFrames() while resampling). Returns
    // the frames used and made: a copy uses what it makes and leaves the rest of the input
    // to the caller; resampling takes the block's need (as inputFramesFor() counts it) and a
    // small margin, leaves any more to the caller and keeps what it cannot give yet for the
    // next call, so a block may make fewer frames than asked for (the filter's latency at
    // the start). Render thread.
    Progress process(std::span<const float* const> input, std::size_t inputFrames,
                     std::span<float* const> output, std::size_t outputFrames) noexcept;

    // Ends the input: gives up to `outputFrames` (at most maximumFrames()) of the frames
    // still held; 0 once they are out. Only reset() starts a new stream after it. Render thread.
    std::size_t drain(std::span<float* const> output, std::size_t outputFrames) noexcept;

    // Forgets the stream: the next block starts a new one (copied again at ratio exactly
    // 1). Clearing releases libsoxr's buffers, so reset() warms the converter again and
    // allocates. Control thread.
    void reset();

private:
    Resampler(std::size_t channelCount, double inputRate, double outputRate,
              std::size_t maximumFrames, double maximumRate);

    bool start();
    bool warm();
    void copyBlock(std::span<const float* const> input, std::span<float* const> output,
                   std::size_t frames) noexcept;
    void prime() noexcept;
    std::size_t run(const float* const* input, std::size_t inputFrames, float* const* output,
                    std::size_t outputFrames, std::size_t* used) noexcept;

    std::size_t channelCount_;
    double inputRate_;
    double outputRate_;
    double baseRatio_;
    std::size_t maximumFrames_;
    double maximumRate_;
    std::size_t maximumInputFrames_;
    std::atomic<double> rate_{1.0};

    soxr_t soxr_ = nullptr;
    double appliedRatio_ = 0.0;
    bool resampling_ = false;
    bool draining_ = false;
    std::size_t pendingDiscard_ = 0;
    // Frames of silence the converter gives after warming before the first input.
    std::size_t warmLatency_ = 0;
    // Input given beyond the nominal need of the blocks so far, in frames.
    double surplus_ = 0.0;

    // The last input frames of the copying stretch, per channel, in a ring.
    std::vector<std::vector<float>> history_;
    std::size_t historyPosition_ = 0;
    // Room for output that priming throws away, per channel.
    std::vector<std::vector<float>> scratch_;
    std::vector<const float*> inputPointers_;
    std::vector<float*> outputPointers_;
};

} // namespace platform
