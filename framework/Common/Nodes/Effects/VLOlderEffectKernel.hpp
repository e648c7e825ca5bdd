#pragma once

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

// The bounds of one parameter of an older-generation effect kernel, by path: the tree's
// `setParameter`, the render events' `startRamp` and the direct setter.
struct VLOlderEffectBounds {
    float low, high;
    float rampLow, rampHigh;
    float setterLow, setterHigh;
    float initial;
};

// The kernel frame of the older-generation effects (tube compressor, guitar processor): one
// ramper per parameter, stepped every frame into a copy of the values; `setParameter` and
// `startRamp` clamp with their bounds, the direct setters with theirs and jump at once. Values
// that are not finite are ignored on every path; addresses past the table are ignored and read 0.
// Started from construction; set up once `reset` has run.
template <std::size_t N>
class VLOlderEffectKernel : public VLDSPKernel {
public:
    explicit VLOlderEffectKernel(const std::array<VLOlderEffectBounds, N>& bounds) : bounds_(bounds) {
        for (std::size_t i = 0; i < N; ++i) {
            rampers_[i] = std::make_unique<ParameterRamper>(bounds[i].initial);
            values_[i] = bounds[i].initial;
        }
    }

    // Control thread, not rendering.
    void reset() noexcept {
        resetted_.store(true, std::memory_order_relaxed);
        for (auto& r : rampers_) r->reset();
    }

    // The direct setter of `address`: clamped with the setter bounds, immediate. Control thread,
    // not rendering.
    void setDirect(AUParameterAddress address, float value) noexcept {
        if (address >= N || !std::isfinite(value)) return;
        const float clamped = clampForSetter(address, value);
        values_[address] = clamped;
        rampers_[address]->setImmediate(clamped);
    }
    // `value` held to the direct setter's bounds of `address`. Any thread.
    float clampForSetter(AUParameterAddress address, float value) const noexcept {
        return std::clamp(value, bounds_[address].setterLow, bounds_[address].setterHigh);
    }

    // The tree's observer and provider. Any thread.
    void setParameter(AUParameterAddress address, float value) noexcept {
        if (address >= N || !std::isfinite(value)) return;
        rampers_[address]->setUIValue(std::clamp(value, bounds_[address].low, bounds_[address].high));
    }
    float getParameter(AUParameterAddress address) const noexcept {
        return address < N ? rampers_[address]->getUIValue() : 0.0f;
    }

    // Render thread.
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override {
        if (address >= N || !std::isfinite(value)) return;
        rampers_[address]->startRamp(std::clamp(value, bounds_[address].rampLow, bounds_[address].rampHigh), duration);
    }
    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        inBufferListPtr = in;
        outBufferListPtr = out;
    }

    // Any thread.
    void start() noexcept { started_.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started_.store(false, std::memory_order_relaxed); }
    bool isStarted() const noexcept { return started_.load(std::memory_order_relaxed); }
    bool isSetUp() const noexcept { return resetted_.load(std::memory_order_relaxed); }

    AudioBufferList* outBufferListPtr = nullptr;
    AudioBufferList* inBufferListPtr = nullptr;

protected:
    // Every ramper back at its requested value. Control thread, not rendering.
    void initRampers() noexcept {
        for (auto& r : rampers_) r->init();
    }
    // Steps every ramper one frame into the values; true when one of them changed. Render thread.
    bool stepRampers() noexcept {
        bool changed = false;
        for (std::size_t i = 0; i < N; ++i) {
            const float v = rampers_[i]->getAndStep();
            changed |= v != values_[i];
            values_[i] = v;
        }
        return changed;
    }
    // The value of `address` for the present frame. Render thread.
    float value(AUParameterAddress address) const noexcept { return values_[address]; }
    // The channels both buffer lists have, at most `limit`; 0 without lists. Render thread.
    std::uint32_t channelsPresent(std::uint32_t limit) const noexcept {
        if (inBufferListPtr == nullptr || outBufferListPtr == nullptr) return 0;
        return std::min({limit, inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    }

private:
    std::array<VLOlderEffectBounds, N> bounds_;
    std::array<std::unique_ptr<ParameterRamper>, N> rampers_;
    std::array<float, N> values_{};
    std::atomic<bool> started_{true};
    std::atomic<bool> resetted_{false};
};
