#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLLinearParameterRamp.hpp"
#include "framework/core/VLNodeParameter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

// The kernel frame of the node kit: one ramp per row of the family's table, held in
// an array indexed by address, the default `setParameter` and `getParameter` that
// serve them, and the render steps a kernel's `process` is written with.
//
// `Parameters` is the family's table struct (see VLNodeParameter); its `rampDuration`
// address is the one just past the last row. `Ramp` is the glide of every parameter;
// `Base` is `VLDSPBase` or `VLSoundpipeDSPBase`. Render-time parameter events stay
// ignored (the base's empty `startRamp`).
//
// setParameter(address, value, immediate):
//   a row:            clamped to [minimum, maximum] when the row says so; the ramp's
//                     target, and with `immediate` also its value (no glide)
//   rampDuration:     every ramping row's length := whole sample rate x seconds, truncated
//   anything else:    nothing
// getParameter: a row's ramp target; the ramp duration in seconds (from the first ramping
// row); 0 for anything else.
template <class Parameters, class Ramp = VLLinearParameterRamp, class Base = VLDSPBase>
class VLNodeDSP : public Base, public Parameters {
public:
    static constexpr std::size_t kParameterCount = std::size(Parameters::table);
    static_assert(isIndexedByAddress(Parameters::table), "row i of a parameter table has address i");
    static_assert(Parameters::rampDuration == kParameterCount, "the ramp duration follows the last row");

    // Every ramp rests at its row's default, with the row's glide length. Control thread.
    VLNodeDSP() noexcept {
        for (std::size_t i = 0; i < kParameterCount; ++i) {
            ramps_[i].setTarget(Parameters::table[i].defaultValue, true);
            ramps_[i].durationSamples.store(Parameters::table[i].ramps ? Parameters::table[i].rampFrames : 0,
                                            std::memory_order_relaxed);
        }
    }

    // Any thread (immediate only while not rendering).
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        if (address < kParameterCount) {
            const VLNodeParameter& row = Parameters::table[address];
            if (row.clamps) {
                if (value < row.minimum) value = row.minimum;
                if (value > row.maximum) value = row.maximum;
            }
            ramps_[address].setTarget(value, immediate);
        } else if (address == Parameters::rampDuration) {
            for (std::size_t i = 0; i < kParameterCount; ++i)
                if (Parameters::table[i].ramps) ramps_[i].setDurationSeconds(value, this->sampleRate);
        }
    }

    // Any thread.
    float getParameter(AUParameterAddress address) noexcept override {
        if (address < kParameterCount) return ramps_[address].target;
        if (address == Parameters::rampDuration) {
            for (std::size_t i = 0; i < kParameterCount; ++i)
                if (Parameters::table[i].ramps) return ramps_[i].durationSeconds(this->sampleRate);
        }
        return 0.0f;
    }

protected:
    // The buffers of one `process` call: frames [begin, end) of `channels` channels
    // (the smaller of the two lists' counts). Empty without buffers or frames.
    struct Stretch {
        const AudioBufferList* in = nullptr;
        AudioBufferList* out = nullptr;
        std::uint32_t channels = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        explicit operator bool() const noexcept { return out != nullptr; }
    };

    // Render thread.
    Stretch stretch(std::uint32_t frameCount, std::uint32_t bufferOffset) const noexcept {
        const AudioBufferList* in = this->inBufferListPtr;
        AudioBufferList* out = this->outBufferListPtr;
        if (frameCount == 0 || in == nullptr || out == nullptr) return {};
        return {in, out, std::min(in->mNumberBuffers, out->mNumberBuffers), bufferOffset, bufferOffset + frameCount};
    }

    // Render thread.
    bool started() const noexcept { return this->isStarted.load(std::memory_order_relaxed); }

    // The value ramp `address` holds for the current run of frames. Render thread.
    float value(AUParameterAddress address) const noexcept { return ramps_[address].value; }

    // The ramps, for settings that apply to all of them. Any thread.
    std::array<Ramp, kParameterCount>& ramps() noexcept { return ramps_; }

    // Copies channels [firstChannel, channels) of the stretch from input to output. Render thread.
    static void passThrough(const Stretch& s, std::uint32_t firstChannel = 0) noexcept {
        for (std::uint32_t c = firstChannel; c < s.channels; ++c) {
            const float* src = s.in->channel(c) + s.begin;
            float* dst = s.out->channel(c) + s.begin;
            if (src != dst) std::memmove(dst, src, (s.end - s.begin) * sizeof(float));
        }
    }

    // Steps every ramp to sample time `t`. Render thread.
    void stepRamps(std::int64_t t) noexcept {
        for (Ramp& ramp : ramps_) ramp.stepToSample(t);
    }

    // Steps the ramps at every frame of the stretch that is a multiple of 8, rendering
    // nothing (a kernel whose ramps move while it passes through). Once every ramp rests the
    // rest of the stretch has nothing to step, as in `glide`. Render thread.
    void stepRampsThrough(const Stretch& s) noexcept {
        const std::int64_t first = this->now - static_cast<std::int64_t>(s.begin);
        for (std::uint32_t f = (s.begin + 7u) & ~7u; f < s.end; f += 8) {
            stepRamps(first + f);
            if (resting()) return;
        }
    }

    // Steps the ramps over a cycle of `frames` frames from `sampleTime` that the engine left
    // out, as `stepRampsThrough` would while rendering it. Render thread.
    void skipRamps(std::int64_t sampleTime, std::uint32_t frames) noexcept {
        this->now = sampleTime;
        stepRampsThrough(Stretch{nullptr, nullptr, 0, 0, frames});
    }

    // Renders the stretch as runs of frames that share one value per ramp:
    // `run(from, to)` renders frames [from, to) reading `value(address)`. The ramps step
    // at frames that are multiples of 8, at the sample time `now` plus the frame's distance
    // into the stretch. Once every ramp rests, the rest of the stretch is one run: a new
    // request can only come from another thread and is taken at the next stretch's first
    // step. Render thread.
    template <class Run>
    void glide(const Stretch& s, Run&& run) noexcept {
        const std::int64_t first = this->now - static_cast<std::int64_t>(s.begin);
        std::uint32_t f = s.begin;
        while (f < s.end) {
            if ((f & 7u) == 0) {
                stepRamps(first + f);
                if (resting()) return run(f, s.end);
                // A whole step of 8 frames: a fixed count the compiler unrolls.
                if (f + 8u <= s.end) {
                    run(f, f + 8u);
                    f += 8u;
                    continue;
                }
            }
            const std::uint32_t runEnd = std::min(s.end, (f | 7u) + 1u);
            run(f, runEnd);
            f = runEnd;
        }
    }

    // Whether every ramp rests at its target with no new request. Render thread.
    bool resting() const noexcept {
        return std::all_of(ramps_.begin(), ramps_.end(), [](const Ramp& ramp) { return ramp.rests(); });
    }

private:
    std::array<Ramp, kParameterCount> ramps_;
};

// The factory every kit kernel's `create<Name>DSP` returns: a new `Kernel`, initialised
// for `channelCount` channels at `sampleRate`; the caller owns it. Control thread.
template <class Kernel>
VLDSPBase* makeNodeDSP(int channelCount, double sampleRate) {
    auto* kernel = new Kernel();
    kernel->init(channelCount, sampleRate);
    return kernel;
}
