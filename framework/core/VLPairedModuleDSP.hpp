#pragma once

#include "framework/core/VLEffectDSP.hpp"
#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// The paired-module kernel of the effect family: two mono instances of one module, channel 0
// through the first and every further channel through the second (in channel order within
// each frame), both loaded with the same inputs from the ramps at the start of every run of
// frames. A stopped kernel passes its input through while its ramps move.
//
// `Module` is the module's struct, `Create`, `Destroy` and `Init` its functions. The kernel
// `Self` supplies `void load(Module&)` (ramp values into the module's inputs) and
// `static float compute(Module&, float)` (one sample), and may supply `int initModule(Module*)`
// to initialise an instance in place of `Init`, and `static constexpr bool kMemoryless = true`
// when each output sample depends on its input sample alone and is 0 for 0 (a waveshaper), so
// that silent input gives silent output at once.
template <class Self, class Parameters, class Module, int (*Create)(Module**), int (*Destroy)(Module**),
          int (*Init)(sp_data*, Module*)>
class VLPairedModuleDSP : public VLEffectDSP<Parameters> {
    using Frame = VLEffectDSP<Parameters>;

public:
    ~VLPairedModuleDSP() override { release(); }

    // The data record, then the first and the second instance, initialised and loaded with the
    // ramps' values. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        Frame::init(channelCount, sampleRate);
        release();
        if (Create(&first_) != SP_OK || Create(&second_) != SP_OK) return release();
        initInstance(first_);
        initInstance(second_);
        loadBoth();
    }

    // Destroys the first and then the second instance. Control thread, not rendering.
    void deinit() noexcept override { release(); }

    // Both instances back to their initial state. Control thread, not rendering.
    void reset() noexcept override {
        if (first_ == nullptr) return;
        initInstance(first_);
        initInstance(second_);
        loadBoth();
    }

    // Stopped, the kernel copies its input: no tail, and a cycle left out steps the ramps.
    // Started it is rendered every cycle, unless memoryless (no tail either). Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override {
        if constexpr (requires { requires Self::kMemoryless; }) return 0;
        return !this->started() || first_ == nullptr ? 0 : VLDSPBase::kUnboundedTail;
    }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override {
        this->skipRamps(sampleTime, frames);
    }

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        const typename Frame::Stretch s = this->stretch(frameCount, bufferOffset);
        if (!s) return;
        if (!this->started() || first_ == nullptr) return this->bypassStretch(s);
        Module& first = *first_;
        Module& second = *second_;
        this->glide(s, [&](std::uint32_t from, std::uint32_t to) {
            loadBoth();
            const float* in0 = s.in->channel(0);
            float* out0 = s.out->channel(0);
            for (std::uint32_t f = from; f < to; ++f) out0[f] = Self::compute(first, in0[f]);
            if (s.channels == 2) {
                const float* in1 = s.in->channel(1);
                float* out1 = s.out->channel(1);
                for (std::uint32_t f = from; f < to; ++f) out1[f] = Self::compute(second, in1[f]);
                return;
            }
            for (std::uint32_t f = from; f < to; ++f)
                for (std::uint32_t c = 1; c < s.channels; ++c)
                    s.out->channel(c)[f] = Self::compute(second, s.in->channel(c)[f]);
        });
    }

protected:
    // The first instance (channel 0) and the second (every further channel); null before `init`.
    Module* first() noexcept { return first_; }
    Module* second() noexcept { return second_; }

private:
    // `Init`, or the kernel's `int initModule(Module*)` where it has one (a module initialised
    // with a setting of the kernel's, such as a loop length).
    void initInstance(Module* module) noexcept {
        if constexpr (requires(Self& self) { self.initModule(module); }) static_cast<Self*>(this)->initModule(module);
        else Init(this->sp, module);
    }
    void loadBoth() noexcept {
        static_cast<Self*>(this)->load(*first_);
        static_cast<Self*>(this)->load(*second_);
    }
    void release() noexcept {
        Destroy(&first_);
        Destroy(&second_);
    }

    Module* first_ = nullptr;
    Module* second_ = nullptr;
};
