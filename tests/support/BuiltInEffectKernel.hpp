/*
 * Wraps a platform effect processor as a VLDSPBase so that the kernel checks can drive it through
 * that interface. The parameter values live here in values_, in the order of parameters_, and go
 * to the processor with each cycle rendered while started. builtInEffectOptions gives the kit a
 * factory that builds the processor, copies its parameter table and runs init, so the kernel comes
 * back prepared.
 */
#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "platform/avfaudio/BuiltInEffectDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace testkit {

// The kit's view of a built-in effect's processor: parameter addresses are the unit's ids,
// clamped as the unit clamps them (NaN ignored); a stopped kernel copies its input.
class BuiltInEffectKernel final : public VLDSPBase {
public:
    BuiltInEffectKernel(std::unique_ptr<platform::BuiltInEffectDSP> dsp,
                        std::vector<platform::BuiltInParameter> parameters)
        : dsp_(std::move(dsp)), parameters_(std::move(parameters)) {
        // Slot i of values_ belongs to parameters_[i]. There are 32 slots, so the table may not be
        // longer than that.
        for (std::size_t i = 0; i < parameters_.size(); ++i) values_[i] = parameters_[i].initial;
    }

    platform::BuiltInEffectDSP& dsp() noexcept { return *dsp_; }

    void init(int channels, double rate) noexcept override {
        VLDSPBase::init(channels, rate);
        dsp_->prepare(channels, rate, 4096);
        dsp_->reset();
    }
    // Leaves values_ alone, so parameters keep their settings over a reset.
    void reset() noexcept override { dsp_->reset(); }
    // An unknown id or a meter changes nothing. The upper limit can depend on the sample rate, and
    // std::clamp requires it not to lie below the lower one, hence the std::max: with a minimum of
    // 20 and a bound of 10, any value becomes 20.
    void setParameter(AUParameterAddress address, float value, bool) noexcept override {
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            if (parameters_[i].id == address && !parameters_[i].meter && !std::isnan(value))
                values_[i] = std::clamp(value, parameters_[i].minimum,
                                        std::max(parameters_[i].minimum, parameters_[i].upperBound(sampleRate)));
    }
    float getParameter(AUParameterAddress address) noexcept override {
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            if (parameters_[i].id == address) return values_[i];
        return 0.0f;
    }
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        std::array<const float*, AudioBufferList::kMaxBuffers> in{};
        std::array<float*, AudioBufferList::kMaxBuffers> out{};
        for (int c = 0; c < channelCount; ++c) {
            const auto channel = static_cast<std::uint32_t>(c);
            // Both pointers start at `offset`, so the processor counts its frames from the start
            // of this slice.
            in[channel] = inBufferListPtr->channel(channel) + offset;
            out[channel] = outBufferListPtr->channel(channel) + offset;
        }
        if (!isStarted.load()) {
            for (int c = 0; c < channelCount; ++c) std::copy_n(in[c], frames, out[c]);
            return;
        }
        // The span is writable and covers just the table's entries, so a value the processor
        // stores there is what getParameter returns next.
        dsp_->process(std::span<float>(values_.data(), parameters_.size()), in.data(), out.data(), frames);
    }

private:
    std::unique_ptr<platform::BuiltInEffectDSP> dsp_;
    std::vector<platform::BuiltInParameter> parameters_;
    std::array<float, 32> values_{};
};

// Kit options for the processor `DSP` with its parameter table `DSP::kParameters`.
template <class DSP>
KernelKitOptions builtInEffectOptions(std::string name) {
    KernelKitOptions options;
    options.name = std::move(name);
    options.make = [](int channels, double rate) -> std::unique_ptr<VLDSPBase> {
        auto kernel = std::make_unique<BuiltInEffectKernel>(
            std::make_unique<DSP>(),
            std::vector<platform::BuiltInParameter>(std::begin(DSP::kParameters), std::end(DSP::kParameters)));
        kernel->init(channels, rate);
        return kernel;
    };
    return options;
}

} // namespace testkit
