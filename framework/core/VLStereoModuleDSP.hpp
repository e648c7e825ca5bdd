#pragma once

#include "framework/core/VLEffectDSP.hpp"
#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// The kernel of an effect that drives one stereo module over channels 0 and 1 under the
// stereo rule of the effect frame: `init` makes and initialises the module, `reset` initialises
// it again, `deinit` destroys it; every run of frames loads the ramps' values into the module.
// A stopped kernel passes its input through while its ramps move and the module keeps its state.
//
// `Module` is the module's struct, `Create`, `Destroy` and `Init` its functions. The kernel
// `Self` supplies `void load(Module&)` and `static void frame(Module&, float inLeft, float
// inRight, float& outLeft, float& outRight)`.
//
// With silent input a stopped kernel has no tail. A started one is rendered every cycle unless
// `Self` supplies `static std::uint32_t tailFrames(const Module&)` (the frames of quiet output
// after which the module has rung out) and `static void skip(Module&, std::uint32_t frames)`
// (which moves the module's clocks over frames left out).
template <class Self, class Parameters, class Module, int (*Create)(Module**), int (*Destroy)(Module**),
          int (*Init)(sp_data*, Module*)>
class VLStereoModuleDSP : public VLEffectDSP<Parameters> {
    using Frame = VLEffectDSP<Parameters>;

public:
    ~VLStereoModuleDSP() override { Destroy(&module_); }

    // The data record and a fresh module. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        Frame::init(channelCount, sampleRate);
        Destroy(&module_);
        if (Create(&module_) != SP_OK) return;
        if (Init(this->sp, module_) != SP_OK) {
            Destroy(&module_);
            return;
        }
        load();
    }
    // The module back to its initial state. Control thread, not rendering.
    void reset() noexcept override {
        if (module_ == nullptr) return;
        Init(this->sp, module_);
        load();
    }
    // Destroys the module. Control thread, not rendering.
    void deinit() noexcept override { Destroy(&module_); }

    // Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override {
        if (!this->started() || module_ == nullptr) return 0;
        if constexpr (kRingsOut) return Self::tailFrames(*module_);
        else return VLDSPBase::kUnboundedTail;
    }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override {
        if constexpr (kRingsOut) {
            if (this->started() && module_ != nullptr) {
                // The runs rendering would load, each moving the module on.
                this->now = sampleTime;
                this->glide(typename Frame::Stretch{nullptr, nullptr, 0, 0, frames},
                            [&](std::uint32_t from, std::uint32_t to) {
                                load();
                                Self::skip(*module_, to - from);
                            });
                return;
            }
        }
        this->skipRamps(sampleTime, frames);
    }

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        const typename Frame::Stretch s = this->stretch(frameCount, bufferOffset);
        if (!s) return;
        if (!this->started() || module_ == nullptr) return this->bypassStretch(s);
        Module& module = *module_;
        this->renderPair(
            s, [&] { load(); },
            [&](float inLeft, float inRight, float& outLeft, float& outRight) {
                Self::frame(module, inLeft, inRight, outLeft, outRight);
            });
    }

private:
    static constexpr bool kRingsOut = requires(Module& m) {
        Self::tailFrames(static_cast<const Module&>(m));
        Self::skip(m, std::uint32_t{});
    };

    void load() noexcept { static_cast<Self*>(this)->load(*module_); }

    Module* module_ = nullptr;
};
