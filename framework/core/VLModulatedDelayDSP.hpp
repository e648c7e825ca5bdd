#pragma once

#include "framework/core/VLEffectDSP.hpp"
#include "framework/core/VLModulatedDelay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// The published ranges and defaults of the chorus and the flanger.
inline constexpr float kVLChorus_DefaultFrequency = 1.0f;
inline constexpr float kVLChorus_DefaultDepth = 0.25f;
inline constexpr float kVLChorus_DefaultFeedback = 0.0f;
inline constexpr float kVLChorus_DefaultDryWetMix = 0.25f;
inline constexpr float kVLChorus_MinFrequency = 0.1f;
inline constexpr float kVLChorus_MaxFrequency = 10.0f;
inline constexpr float kVLChorus_MinFeedback = 0.0f;
inline constexpr float kVLChorus_MaxFeedback = 0.95f;
inline constexpr float kVLChorus_MinDepth = 0.0f;
inline constexpr float kVLChorus_MaxDepth = 1.0f;
inline constexpr float kVLChorus_MinDryWetMix = 0.0f;
inline constexpr float kVLChorus_MaxDryWetMix = 1.0f;
inline constexpr float kVLFlanger_DefaultFrequency = 1.0f;
inline constexpr float kVLFlanger_DefaultDepth = 0.25f;
inline constexpr float kVLFlanger_DefaultFeedback = 0.0f;
inline constexpr float kVLFlanger_DefaultDryWetMix = 0.5f;
inline constexpr float kVLFlanger_MinFrequency = 0.1f;
inline constexpr float kVLFlanger_MaxFrequency = 10.0f;
inline constexpr float kVLFlanger_MinFeedback = -0.95f;
inline constexpr float kVLFlanger_MaxFeedback = 0.95f;
inline constexpr float kVLFlanger_MinDepth = 0.0f;
inline constexpr float kVLFlanger_MaxDepth = 1.0f;
inline constexpr float kVLFlanger_MinDryWetMix = 0.0f;
inline constexpr float kVLFlanger_MaxDryWetMix = 1.0f;

// The four rows both modulated delays share, with one type's ranges and defaults: frequency
// (sweep rate, Hz), depth (0 holds the delay still), feedback (the part of each line's output
// fed back) and dryWetMix (the share of the delayed signal). Address 4 is the ramp duration.
struct VLModulatedDelayRows {
    enum Address : AUParameterAddress { frequency = 0, depth = 1, feedback = 2, dryWetMix = 3, rampDuration = 4 };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter row(Address address, float minimum, float maximum, float initial) {
        constexpr const char* names[][2] = {{"frequency", "Frequency (Hz)"}, {"depth", "Depth 0-1"},
                                            {"feedback", "Feedback 0-1"}, {"dryWetMix", "Dry Wet Mix 0-1"}};
        return {names[address][0], names[address][1], address, minimum, maximum,
                address == frequency ? Unit::Hertz : Unit::Generic, initial};
    }
};

// The chorus: a sine sweep in the 3.518 to 24 ms window. Address 5 is the chorus mode (0 to 3).
struct VLChorusParameters : VLModulatedDelayRows {
    static constexpr VLModulatedDelayType kType = VLModulatedDelayType::chorus;
    static constexpr AUParameterAddress chorusMode = 5;
    static constexpr VLNodeParameter table[] = {
        row(frequency, kVLChorus_MinFrequency, kVLChorus_MaxFrequency, kVLChorus_DefaultFrequency),
        row(depth, kVLChorus_MinDepth, kVLChorus_MaxDepth, kVLChorus_DefaultDepth),
        row(feedback, kVLChorus_MinFeedback, kVLChorus_MaxFeedback, kVLChorus_DefaultFeedback),
        row(dryWetMix, kVLChorus_MinDryWetMix, kVLChorus_MaxDryWetMix, kVLChorus_DefaultDryWetMix),
    };
};

// The flanger: a triangle sweep above 0.01 ms in a 10 ms window.
struct VLFlangerParameters : VLModulatedDelayRows {
    static constexpr VLModulatedDelayType kType = VLModulatedDelayType::flanger;
    static constexpr VLNodeParameter table[] = {
        row(frequency, kVLFlanger_MinFrequency, kVLFlanger_MaxFrequency, kVLFlanger_DefaultFrequency),
        row(depth, kVLFlanger_MinDepth, kVLFlanger_MaxDepth, kVLFlanger_DefaultDepth),
        row(feedback, kVLFlanger_MinFeedback, kVLFlanger_MaxFeedback, kVLFlanger_DefaultFeedback),
        row(dryWetMix, kVLFlanger_MinDryWetMix, kVLFlanger_MaxDryWetMix, kVLFlanger_DefaultDryWetMix),
    };
};

// The kernel of the chorus and the flanger over the modulated-delay engine.
//
// Notes: values pass unclamped, except that the lines' feedback is held to magnitude 0.95 so
// that with its 5 % modulation the loop gain stays below 1 (negative feedback is accepted by
// both types). At every 8th frame of the buffer the ramps step to the frame's sample time t,
// and the engine takes the rate, depth and mix, and each line the feedback
// f x (1 + 0.05 sin(2 pi rate t / sr)) (the right line at t + 0.2 in chorus modes 1 to 3).
// Channels 0 and 1 run through the engine, one channel runs alone, further channels are
// copied. A stopped kernel passes its input through and keeps its lines, sweep and ramps.
template <class Parameters>
class VLModulatedDelayDSP final : public VLEffectDSP<Parameters, VLDSPBase> {
    using Frame = VLEffectDSP<Parameters, VLDSPBase>;
    static constexpr bool kHasMode = requires { Parameters::chorusMode; };

public:
    static constexpr float kMaximumFeedback = 0.95f;

    VLModulatedDelayDSP() noexcept : delay_(Parameters::kType) {}
    ~VLModulatedDelayDSP() override { delay_.deinit(); }

    // The engine's window, table and lines. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        Frame::init(channelCount, sampleRate);
        delay_.init(channelCount, sampleRate);
    }
    void deinit() noexcept override { delay_.deinit(); }
    // Zeroed lines and the sweep back at phase 0. Control thread, not rendering.
    void reset() noexcept override { delay_.init(this->channelCount, this->sampleRate); }

    // The table's rows and ramp duration, and the chorus mode (truncated). Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        if constexpr (kHasMode) {
            if (address == Parameters::chorusMode) {
                if (std::isfinite(value)) mode_ = static_cast<int>(value);
                return;
            }
        }
        Frame::setParameter(address, value, immediate);
    }
    float getParameter(AUParameterAddress address) noexcept override {
        if constexpr (kHasMode) {
            if (address == Parameters::chorusMode) return static_cast<float>(mode_);
        }
        return Frame::getParameter(address);
    }

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        const typename Frame::Stretch s = this->stretch(frameCount, bufferOffset);
        if (!s) return;
        if (!this->started()) return Frame::passThrough(s);
        const std::uint32_t pair = std::min<std::uint32_t>(s.channels, 2);
        const float* in[2] = {s.in->channel(0), s.in->channel(pair - 1)};
        float* out[2] = {s.out->channel(0), s.out->channel(pair - 1)};
        this->renderChunks(
            s, [&](std::int64_t t) { refresh(t); },
            [&](std::uint32_t from, std::uint32_t to) {
                const float* chunkIn[2] = {in[0] + from, in[1] + from};
                float* chunkOut[2] = {out[0] + from, out[1] + from};
                delay_.Render(pair, to - from, chunkIn, chunkOut);
            });
        Frame::passThrough(s, 2);
    }

    // The engine, for tests. Any thread while not rendering.
    const VLModulatedDelay& engine() const noexcept { return delay_; }

private:
    using Row = VLModulatedDelayRows;

    // The ramps stepped to sample time `t` and handed to the engine. Render thread.
    void refresh(std::int64_t t) noexcept {
        this->stepRamps(t);
        const float rate = this->value(Row::frequency);
        delay_.setModFrequencyHz(rate);
        delay_.setModDepthFraction(this->value(Row::depth));
        delay_.setDryWetMix(this->value(Row::dryWetMix));
        const float f = std::clamp(this->value(Row::feedback), -kMaximumFeedback, kMaximumFeedback);
        const double omega = 2.0 * std::numbers::pi * static_cast<double>(rate) / this->sampleRate;
        const double shift = (kHasMode && mode_ >= 1 && mode_ <= 3) ? 0.2 : 0.0;
        const auto time = static_cast<double>(t);
        delay_.setLeftFeedback(f * static_cast<float>(1.0 + 0.05 * std::sin(omega * time)));
        delay_.setRightFeedback(f * static_cast<float>(1.0 + 0.05 * std::sin(omega * (time + shift))));
    }

    VLModulatedDelay delay_;
    int mode_ = 0;
};

using VLChorusDSP = VLModulatedDelayDSP<VLChorusParameters>;
using VLFlangerDSP = VLModulatedDelayDSP<VLFlangerParameters>;

// A new chorus or flanger kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createChorusDSP(int channelCount, double sampleRate);
VLDSPBase* createFlangerDSP(int channelCount, double sampleRate);
