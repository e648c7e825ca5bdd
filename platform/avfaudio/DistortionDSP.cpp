#include "platform/avfaudio/DistortionDSP.hpp"

#include "platform/avfaudio/NodeFullRendering.hpp"
#include "platform/foundation/RepeatedSum.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// One sample into the echo line: the input plus the echo gain times the echo, below 1e-20 in
// magnitude stored as 0 (no denormal tail in the line).
inline float echoInput(float x, float gain, float echo) noexcept {
    const float stored = x + gain * echo;
    return std::fabs(stored) < 1.0e-20f ? 0.0f : stored;
}

// The echo read between two neighbouring samples of the line.
inline float echoBetween(float older, float newer, float fraction) noexcept { return newer + (older - newer) * fraction; }

} // namespace

void DistortionDSP::prepare(int channelCount, double sampleRate, std::uint32_t) {
    channels_ = std::max(channelCount, 1);
    sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0;
    const auto longest = static_cast<std::uint32_t>(std::ceil(0.5 * sampleRate_)) + 4;
    mask_ = std::bit_ceil(longest) - 1;
    echoes_.assign(std::size_t{mask_ + 1} * static_cast<std::size_t>(channels_), 0.0f);
    state_.assign(static_cast<std::size_t>(channels_), Channel{});
    reset();
}

void DistortionDSP::reset() noexcept {
    std::fill(echoes_.begin(), echoes_.end(), 0.0f);
    std::fill(state_.begin(), state_.end(), Channel{});
    write_ = 0;
    skipped_ = {};
    holdPhase_ = 1.0;
    ringPhase1_ = ringPhase2_ = 0.0;
}

std::int64_t DistortionDSP::moveClocks(double holdStep, double ringStep1, double ringStep2,
                                       std::uint32_t frames) noexcept {
    // The clocks move on their own. A step within [0, 1) from a phase within [0, 1) wraps at
    // most once: subtracting 1 then is what subtracting the floor gives.
    const bool once = ringStep1 >= 0.0 && ringStep1 < 1.0 && ringStep2 >= 0.0 && ringStep2 < 1.0 &&
                      ringPhase1_ >= 0.0 && ringPhase1_ < 1.0 && ringPhase2_ >= 0.0 && ringPhase2_ < 1.0;
    // Two oscillators at one frequency and phase stay together: the second copies the first.
    const bool together = ringStep1 == ringStep2 && ringPhase1_ == ringPhase2_;
    if (once) {
        movePhase(ringPhase1_, ringStep1, frames);
        if (!together) movePhase(ringPhase2_, ringStep2, frames);
    } else {
        for (std::uint32_t f = 0; f < frames; ++f) {
            ringPhase1_ += ringStep1;
            ringPhase1_ -= std::floor(ringPhase1_);
            if (!together) {
                ringPhase2_ += ringStep2;
                ringPhase2_ -= std::floor(ringPhase2_);
            }
        }
    }
    if (together) ringPhase2_ = ringPhase1_;
    // A hold stepping a whole period from a phase that one step up and one wrap down give back
    // takes every frame and keeps its phase.
    if (holdStep == 1.0 && holdPhase_ + 1.0 >= 1.0 && (holdPhase_ + 1.0) - 1.0 == holdPhase_)
        return static_cast<std::int64_t>(frames) - 1;
    return movePhase(holdPhase_, holdStep, frames);
}

// Exactly `frames` times `phase += step; if (phase >= 1) phase -= 1;`: a rising phase's
// additions below 1 are taken together.
std::int64_t DistortionDSP::movePhase(double& phase, double step, std::uint32_t frames) noexcept {
    std::int64_t lastWrap = -1;
    std::uint32_t f = 0;
    while (f < frames) {
        // Additions that leave the phase below 1 (two short of the estimate, checked), together.
        if (step > 0.0) {
            const double room = (1.0 - phase) / step - 2.0;
            if (room >= 4.0) {
                auto stretch = static_cast<std::uint32_t>(std::min(room, static_cast<double>(frames - f)));
                double reached = repeatedSum(phase, step, stretch);
                while (!(reached < 1.0) && stretch > 1) reached = repeatedSum(phase, step, stretch /= 2);
                if (reached < 1.0) {
                    phase = reached;
                    f += stretch;
                    if (f == frames) break;
                }
            }
        }
        phase += step;
        if (phase >= 1.0) {
            phase -= 1.0;
            lastWrap = f;
        }
        ++f;
    }
    return lastWrap;
}

void DistortionDSP::skipFrames(std::span<const float> v, std::uint32_t frames) noexcept {
    if (echoes_.empty()) return;
    const double holdStep = 1.0 - 0.99 * v[decimation] * 0.01;
    const double ringStep1 = v[ringModFreq1] / sampleRate_, ringStep2 = v[ringModFreq2] / sampleRate_;
    // The clocks move over the skipped frames of one set of steps at once, when the steps
    // change, before the next rendered block, or when many frames have gathered.
    if (skipped_.frames > 0 && (holdStep != skipped_.holdStep || ringStep1 != skipped_.ringStep1 ||
                                ringStep2 != skipped_.ringStep2 || frames > kGatheredSkip - skipped_.frames))
        catchUp();
    skipped_.holdStep = holdStep;
    skipped_.ringStep1 = ringStep1;
    skipped_.ringStep2 = ringStep2;
    skipped_.frames += frames;
    if (skipped_.frames >= kGatheredSkip) catchUp();
    write_ += frames;
}

void DistortionDSP::catchUp() noexcept {
    // The hold took a sample of the silence; the line keeps what it held, below hearing.
    if (moveClocks(skipped_.holdStep, skipped_.ringStep1, skipped_.ringStep2, skipped_.frames) >= 0)
        for (Channel& state : state_) state.held = 0.0f;
    skipped_.frames = 0;
}

void DistortionDSP::process(std::span<float> v, const float* const* input, float* const* output,
                            std::uint32_t frames) noexcept {
    if (echoes_.empty()) return;
    if (skipped_.frames > 0) catchUp();
    const float delayWet = v[delayMix] * 0.01f;
    const float decimationWet = v[decimationMix] * 0.01f;
    const float polynomialWet = v[polynomialMix] * 0.01f;
    const float ringWet = v[ringModMix] * 0.01f;
    const float finalWet = v[finalMix] * 0.01f;
    const float a = v[linearTerm] * 0.01f, b = v[squaredTerm] * 0.01f, c3 = v[cubicTerm] * 0.01f;
    const float balance = v[ringModBalance] * 0.01f;
    const auto cached = [](Cached& c, float value, auto compute) noexcept {
        if (!(value == c.from)) c = {value, compute(value)};
        return c.gain;
    };
    const float drive = cached(drive_, v[softClipGain], [](float g) { return std::pow(10.0f, g / 20.0f); });
    const float echoGain =
        cached(echoGain_, v[decay], [](float d) { return std::pow(10.0f, -3.0f / std::max(d, 0.1f)); });
    const double delayFrames = std::clamp(v[delayTime] * 0.001 * sampleRate_, 1.0, static_cast<double>(mask_ - 2));
    const auto whole = static_cast<std::uint32_t>(delayFrames);
    const auto fraction = static_cast<float>(delayFrames - whole);
    const double holdStep = 1.0 - 0.99 * v[decimation] * 0.01;
    const bool rounds = v[rounding] > 0.0f;
    // Quantisation steps per unit.
    const float levels = cached(levels_, v[rounding], [](float r) { return std::exp2(23.0f - 23.0f * r * 0.01f); });
    const double ringStep1 = v[ringModFreq1] / sampleRate_, ringStep2 = v[ringModFreq2] / sampleRate_;
    const std::uint32_t size = mask_ + 1;

    if (finalWet == 0.0f && !NodeFullRendering::isOn()) {
        // At no final mix the output is the input, and only what a later mix would hear moves
        // on as the full loop below moves it: the clocks, each echo line, and the sample the
        // hold took last.
        const std::int64_t lastSample = moveClocks(holdStep, ringStep1, ringStep2, frames);
        // Channels in pairs, frame by frame: each line waits only on its own echoes, so the
        // two lines' work overlaps.
        for (int first = 0; first < channels_; first += 2) {
            const int count = std::min(2, channels_ - first);
            const float* x[2] = {input[first], input[first + count - 1]};
            float* line[2];
            float heldInput[2] = {0.0f, 0.0f};
            for (int k = 0; k < count; ++k)
                line[k] = echoes_.data() + std::size_t{static_cast<std::uint32_t>(first + k)} * size;
            const auto feed = [&]<int kCount>() noexcept {
                std::uint32_t f = 0;
                if (whole == 4) {
                    // Echoes four frames and a fraction back (the shortest delay at the common
                    // rates): four frames at a time, each reading only what the four before
                    // stored, with the five newest values of each line kept at hand instead of
                    // read back from the line; the same operations, frame by frame.
                    float window[kCount][5];
                    for (int k = 0; k < kCount; ++k)
                        for (int j = 0; j < 5; ++j) window[k][j] = line[k][(write_ - 5 + static_cast<std::uint32_t>(j)) & mask_];
                    for (; f + 4 <= frames; f += 4) {
                        const std::uint32_t w = write_ + f;
                        for (int k = 0; k < kCount; ++k) {
                            float stored[4];
#pragma GCC unroll 4
                            for (int j = 0; j < 4; ++j) {
                                const float echo = echoBetween(window[k][j], window[k][j + 1], fraction);
                                const float in = x[k][f + static_cast<std::uint32_t>(j)];
                                stored[j] = echoInput(in, echoGain, echo);
                                line[k][(w + static_cast<std::uint32_t>(j)) & mask_] = stored[j];
                                if (static_cast<std::int64_t>(f) + j == lastSample)
                                    heldInput[k] = delayWet > 0.0f ? (1.0f - delayWet) * in + delayWet * echo : in;
                            }
                            window[k][0] = window[k][4];
                            for (int j = 0; j < 4; ++j) window[k][j + 1] = stored[j];
                        }
                    }
                }
                for (; f < frames; ++f) {
                    const std::uint32_t w = write_ + f;
                    const std::uint32_t older = (w - whole - 1) & mask_, newer = (w - whole) & mask_, at = w & mask_;
                    for (int k = 0; k < kCount; ++k) {
                        const float echo = echoBetween(line[k][older], line[k][newer], fraction);
                        line[k][at] = echoInput(x[k][f], echoGain, echo);
                        if (static_cast<std::int64_t>(f) == lastSample)
                            heldInput[k] = delayWet > 0.0f ? (1.0f - delayWet) * x[k][f] + delayWet * echo : x[k][f];
                    }
                }
            };
            if (count == 2) feed.template operator()<2>();
            else feed.template operator()<1>();
            for (int k = 0; k < count; ++k) {
                if (lastSample >= 0) {
                    Channel& state = state_[static_cast<std::size_t>(first + k)];
                    state.held = rounds ? std::nearbyint(heldInput[k] * levels) / levels : heldInput[k];
                }
                if (output[first + k] != x[k]) std::copy(x[k], x[k] + frames, output[first + k]);
            }
        }
        write_ += frames;
        return;
    }

    for (std::uint32_t f = 0; f < frames; ++f) {
        holdPhase_ += holdStep;
        const bool sample = holdPhase_ >= 1.0;
        if (sample) holdPhase_ -= 1.0;
        const float ring = ringWet > 0.0f && finalWet > 0.0f ? static_cast<float>((1.0f - balance) * std::sin(kTwoPi * ringPhase1_) +
                                                               balance * std::sin(kTwoPi * ringPhase2_))
                                          : 0.0f;
        ringPhase1_ += ringStep1;
        ringPhase2_ += ringStep2;
        ringPhase1_ -= std::floor(ringPhase1_);
        ringPhase2_ -= std::floor(ringPhase2_);

        for (int ch = 0; ch < channels_; ++ch) {
            const float x = input[ch][f];
            float* line = echoes_.data() + std::size_t{static_cast<std::uint32_t>(ch)} * size;
            Channel& s = state_[static_cast<std::size_t>(ch)];

            // Echo line e[n] = x[n - D] + g·e[n - D], read between two samples.
            const float echo = echoBetween(line[(write_ - whole - 1) & mask_], line[(write_ - whole) & mask_], fraction);
            float y = x;
            line[write_ & mask_] = echoInput(x, echoGain, echo);
            // The stored sample joins the line one delay later; the stage output is the delayed echo.
            if (delayWet > 0.0f) y = (1.0f - delayWet) * y + delayWet * echo;

            if (sample) s.held = rounds ? std::nearbyint(y * levels) / levels : y;
            // At no mix the output is the input; the stages below keep no state.
            if (finalWet == 0.0f) {
                output[ch][f] = x;
                continue;
            }
            if (decimationWet > 0.0f) y = (1.0f - decimationWet) * y + decimationWet * s.held;

            if (polynomialWet > 0.0f) y = (1.0f - polynomialWet) * y + polynomialWet * (y * (a + y * (b + y * c3)));
            if (ringWet > 0.0f) y = (1.0f - ringWet) * y + ringWet * (y * ring);
            y = std::tanh(drive * y);
            output[ch][f] = (1.0f - finalWet) * x + finalWet * y;
        }
        ++write_;
    }
}

} // namespace platform
