/*
 * Turns pulled input into output in two stages that share one set of buffers. Render appends
 * input, stretchOneFrame overlap-adds Hann windows from it into the stretched signal, and render
 * reads that signal through hermite in steps of the pitch factor. Positions are absolute frame
 * numbers, so a buffer index is the position minus that buffer's base. Prepare must run before
 * render, which returns false while the buffers are empty. Restart sets everything that depends on
 * the window length.
 */
#include "platform/avfaudio/TimePitchDSP.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

namespace {

constexpr int kMaximumWindow = 32 * 128 * 5; // overlap 32 at 220.5 kHz and below

// Gives s[1] at t = 0 and s[2] at t = 1; s[0] and s[3] only shape the slopes. The caller must
// therefore have one frame before the interval and one after it.
float hermite(const float* s, float t) noexcept {
    const float c0 = s[1], c1 = 0.5f * (s[2] - s[0]);
    const float c2 = s[0] - 2.5f * s[1] + 2.0f * s[2] - 0.5f * s[3];
    const float c3 = 0.5f * (s[3] - s[0]) + 1.5f * (s[1] - s[2]);
    return ((c3 * t + c2) * t + c1) * t + c0;
}

} // namespace

void TimePitchDSP::prepare(int channelCount, double sampleRate, std::uint32_t maximumFrames) {
    channels_ = std::clamp(channelCount, 1, 16);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    maximumFrames_ = std::max<std::uint32_t>(maximumFrames, 1);
    const auto channels = static_cast<std::size_t>(channels_);
    // All memory is taken here, so render never allocates. With 512 frames this is 32 × 512 + 4 ×
    // 20480 = 98304 frames per channel.
    inputRoom_ = static_cast<std::size_t>(kMaximumRate * maximumFrames_) + 4 * kMaximumWindow;
    // The highest pitch factor is 4 (2400 cents), so 8 frames per output frame hold two cycles of
    // the fastest read, besides four of the longest windows.
    stretchedRoom_ = 8 * std::size_t{maximumFrames_} + 4 * kMaximumWindow;
    input_.assign(inputRoom_ * channels, 0.0f);
    stretched_.assign(stretchedRoom_ * channels, 0.0f);
    sum_.assign(std::size_t{kMaximumWindow} * channels, 0.0f);
    hann_.assign(kMaximumWindow, 0.0f);
    reset();
}

// Clearing stretching_ is enough to discard old audio: the next cycle that stretches calls
// restart, which empties the counts and the accumulator.
void TimePitchDSP::reset() noexcept {
    carry_ = 0.0;
    stretching_ = false;
    window_ = 0;
}

void TimePitchDSP::restart(int window) noexcept {
    // The length is made even so that it splits into two equal hops. Overlap 8 at 48 kHz gives
    // 1115, which becomes 1114, with hop 557 and search 278.
    window_ = std::clamp(window & ~1, 16, kMaximumWindow);
    hop_ = window_ / 2;
    search_ = window_ / 4;
    // Dividing by window_ and not window_ - 1 makes two curves half a window apart add up to 1, so
    // the overlapped sum needs no level correction.
    for (int n = 0; n < window_; ++n)
        hann_[static_cast<std::size_t>(n)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / window_));
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    inputCount_ = stretchedCount_ = 0;
    inputBase_ = stretchedBase_ = 0;
    // Starting search_ frames in keeps the first nominal position a full search width from the
    // start of the input.
    analysis_ = search_;
    previous_ = -1;
    // Interpolation reads one frame before the position, so the first usable one is 1.
    readPosition_ = 1.0;
    primed_ = false;
}

// Adds one window and completes hop_ stretched frames. It returns false, with nothing changed,
// when the input is too short or the stretched buffer is full, so callers can repeat it until it
// fails.
bool TimePitchDSP::stretchOneFrame(double analysisHop) noexcept {
    const auto nominal = static_cast<std::int64_t>(std::lround(analysis_));
    const std::int64_t end = inputBase_ + static_cast<std::int64_t>(inputCount_);
    // The last window would continue unchanged one hop after its start; the search looks for input
    // that resembles what lies there.
    const std::int64_t target = previous_ < 0 ? nominal : previous_ + hop_;
    // The input must cover the latest candidate's whole window as well as the hop of target frames
    // it is compared with.
    if (nominal + search_ + window_ > end || target + hop_ > end) return false;
    if (stretchedCount_ + static_cast<std::size_t>(hop_) > stretchedRoom_) return false;

    // The start within ±search_ of the nominal position that best continues the last window.
    std::int64_t start = nominal;
    if (previous_ >= 0) {
        double best = -2.0;
        for (int delta = -search_; delta <= search_; delta += 4) {
            const std::int64_t candidate = nominal + delta;
            if (candidate < inputBase_) continue;
            // The tiny starting energy keeps the division defined when a candidate is silent.
            double cross = 0.0, energy = 1e-12;
            for (int c = 0; c < channels_; ++c) {
                const float* x = input_.data() + static_cast<std::size_t>(c) * inputRoom_;
                const float* a = x + (target - inputBase_);
                const float* b = x + (candidate - inputBase_);
                for (int j = 0; j < hop_; j += 8) {
                    cross += double(a[j]) * b[j];
                    energy += double(b[j]) * b[j];
                }
            }
            // Dividing by the candidate's own energy stops a loud passage from winning by level
            // alone. The target's energy is the same for each candidate, so it can be left out.
            const double score = cross / std::sqrt(energy);
            if (score > best) {
                best = score;
                start = candidate;
            }
        }
    }

    const auto w = static_cast<std::size_t>(window_);
    for (int c = 0; c < channels_; ++c) {
        const float* x = input_.data() + static_cast<std::size_t>(c) * inputRoom_ + (start - inputBase_);
        float* acc = sum_.data() + static_cast<std::size_t>(c) * w;
        for (std::size_t n = 0; n < w; ++n) acc[n] += hann_[n] * x[n];
        // The first hop now holds the previous window's second half plus this window's first half,
        // so it is complete and can leave. The rest moves down to await the next window.
        float* out = stretched_.data() + static_cast<std::size_t>(c) * stretchedRoom_ + stretchedCount_;
        std::memcpy(out, acc, static_cast<std::size_t>(hop_) * sizeof(float));
        std::memmove(acc, acc + hop_, (w - static_cast<std::size_t>(hop_)) * sizeof(float));
        std::fill(acc + (w - static_cast<std::size_t>(hop_)), acc + w, 0.0f);
    }
    stretchedCount_ += static_cast<std::size_t>(hop_);
    previous_ = start;
    // The advance is from the nominal position, not from the chosen start, so search offsets never
    // add up to a drift in rate.
    analysis_ += analysisHop;

    // Input before every position still needed leaves the buffer.
    const std::int64_t keep = std::min<std::int64_t>(static_cast<std::int64_t>(analysis_) - search_, previous_ + hop_);
    const std::int64_t drop = std::clamp<std::int64_t>(keep - inputBase_, 0, static_cast<std::int64_t>(inputCount_));
    // Waiting until an eighth of the room is stale avoids moving the whole buffer after each
    // window.
    if (drop > static_cast<std::int64_t>(inputRoom_ / 8)) {
        for (int c = 0; c < channels_; ++c) {
            float* x = input_.data() + static_cast<std::size_t>(c) * inputRoom_;
            std::memmove(x, x + drop, (inputCount_ - static_cast<std::size_t>(drop)) * sizeof(float));
        }
        inputCount_ -= static_cast<std::size_t>(drop);
        inputBase_ += drop;
    }
    return true;
}

bool TimePitchDSP::render(std::span<float> values, BuiltInEffectInput& input, float* const* output,
                          std::uint32_t frames) noexcept {
    if (input_.empty()) return false;
    const double playback = values[rate];
    // At rate 1.25 and 510 frames, 637.5 are wanted: 637 are pulled and 0.5 is carried, so the
    // next cycle pulls 638.
    const double wanted = carry_ + playback * frames;
    const auto inputFrames = std::min(static_cast<std::uint32_t>(std::floor(wanted)), input.capacity());
    carry_ = wanted - inputFrames;
    const float* const* in = input.pull(inputFrames);
    if (in == nullptr) return false;

    if (playback == 1.0 && values[pitch] == 0.0f) {
        // Leaving the stretch here forces a restart on the next change, so old buffered input is
        // never joined to new.
        stretching_ = false;
        for (int c = 0; c < channels_; ++c) std::memcpy(output[c], in[c], frames * sizeof(float));
        return true;
    }
    const int window = static_cast<int>(std::lround(values[overlap] * 128.0 * sampleRate_ / 44100.0));
    // The even length is compared because restart stores an even one; an odd 1115 would otherwise
    // differ from 1114 in each cycle. A changed overlap drops the buffered audio and builds the
    // reserve again.
    if (!stretching_ || (window & ~1) != window_) {
        restart(window);
        stretching_ = true;
    }

    // Append the pulled input, keeping what does not fit for no one: the buffer holds more
    // than any cycle brings.
    const std::size_t taken = std::min<std::size_t>(inputFrames, inputRoom_ - inputCount_);
    for (int c = 0; c < channels_; ++c)
        std::memcpy(input_.data() + static_cast<std::size_t>(c) * inputRoom_ + inputCount_, in[c],
                    taken * sizeof(float));
    inputCount_ += taken;

    const double factor = std::exp2(values[pitch] / 1200.0);
    // Must follow restart, which sets hop_. At rate 1 and +1200 cents the factor is 2, so a hop of
    // 512 advances the input by 256; the signal becomes twice as long and is read twice as fast.
    const double analysisHop = hop_ * playback / factor;
    if (!primed_) {
        // The read starts once the input at hand has been stretched a whole cycle and a
        // reserve ahead of it: a window needs input beyond the frames it gives, so a read
        // that kept up with the input would run out at the end of every cycle.
        while (stretchOneFrame(analysisHop)) {
        }
        const double ahead = static_cast<double>(stretchedBase_ + static_cast<std::int64_t>(stretchedCount_)) -
                             readPosition_;
        // With 512 frames, factor 2 and hop 512, the read waits for 1024 + 1024 + 4 = 2052 frames.
        // Until then the cycle is silent but succeeds, and its input stays buffered.
        if (ahead < frames * factor + 2.0 * hop_ + 4.0) {
            for (int c = 0; c < channels_; ++c) std::fill(output[c], output[c] + frames, 0.0f);
            return true;
        }
        primed_ = true;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        auto i = static_cast<std::int64_t>(std::floor(readPosition_));
        // Frame i + 2 is the last one hermite reads, so windows are added until it exists or
        // stretching fails.
        while (i + 2 >= stretchedBase_ + static_cast<std::int64_t>(stretchedCount_) && stretchOneFrame(analysisHop)) {
        }
        const bool ready = i - 1 >= stretchedBase_ && i + 2 < stretchedBase_ + static_cast<std::int64_t>(stretchedCount_);
        const auto t = static_cast<float>(readPosition_ - static_cast<double>(i));
        for (int c = 0; c < channels_; ++c) {
            const float* s = stretched_.data() + static_cast<std::size_t>(c) * stretchedRoom_ + (i - 1 - stretchedBase_);
            output[c][f] = ready ? hermite(s, t) : 0.0f;
        }
        // The position stands still on a frame that was not ready, so a shortage delays the signal
        // and skips none of it.
        if (ready) readPosition_ += factor;
    }

    // The stretched signal before the read position leaves the buffer.
    const std::int64_t drop = static_cast<std::int64_t>(std::floor(readPosition_)) - 1 - stretchedBase_;
    if (drop > static_cast<std::int64_t>(stretchedRoom_ / 4)) {
        for (int c = 0; c < channels_; ++c) {
            float* s = stretched_.data() + static_cast<std::size_t>(c) * stretchedRoom_;
            std::memmove(s, s + drop, (stretchedCount_ - static_cast<std::size_t>(drop)) * sizeof(float));
        }
        stretchedCount_ -= static_cast<std::size_t>(drop);
        stretchedBase_ += drop;
    }
    return true;
}

} // namespace platform
