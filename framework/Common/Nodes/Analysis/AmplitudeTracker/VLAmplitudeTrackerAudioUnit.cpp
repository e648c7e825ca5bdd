/*
 * Guards the tracker's settings and ties its kernel to the unit's render resources. The setters
 * check a value and hand it to the kernel, whose atomics the render thread reads at its next
 * buffer, so a refused value leaves the former one in force. Allocation initialises the kernel for
 * the bus format and deallocation frees its followers, with `resetted` recording which came last.
 */
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerAudioUnit.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/AmplitudeTrackingMode.hpp"
#include "framework/core/VLKernelUnitSteps.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <cmath>

std::expected<void, Error> VLAmplitudeTrackerAudioUnit::initWithComponentDescription() {
    if (auto base = BufferedAudioUnit::initWithComponentDescription(); !base) return base;
    kernel_->init(static_cast<int>(VLSettings::channelCount()), VLSettings::sampleRate());
    setParameterTree(VLParameterFactory::treeWithChildren({}));
    return {};
}

void VLAmplitudeTrackerAudioUnit::setHalfPowerPoint(float hz) {
    // A NaN must not get through: the kernel retunes when its follower's value differs from this
    // one, and NaN differs from itself, so every buffer would retune.
    if (!(std::isfinite(hz) && hz > 0.0f)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("VLAmplitudeTracker half-power point must be a positive number of hertz:"), hz);
        return;
    }
    kernel_->setHalfPowerPoint(hz);
}

void VLAmplitudeTrackerAudioUnit::setThreshold(float value) {
    // Against a NaN both crossing tests are false, and the callback would never be called.
    if (!std::isfinite(value)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("VLAmplitudeTracker threshold must be a finite number:"), value);
        return;
    }
    kernel_->setThreshold(value);
}

void VLAmplitudeTrackerAudioUnit::setMode(std::int32_t rawValue) {
    if (!amplitudeTrackingModeFromRawValue(rawValue)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("VLAmplitudeTracker has no tracking mode"), rawValue);
        return;
    }
    kernel_->setMode(rawValue);
}

void VLAmplitudeTrackerAudioUnit::setThresholdCallback(VLAmplitudeTrackerDSPKernel::ThresholdCallback callback) {
    kernel_->setThresholdCallback(std::move(callback));
}

void VLAmplitudeTrackerAudioUnit::setShouldBypassEffect(bool bypass) {
    BufferedAudioUnit::setShouldBypassEffect(bypass);
    // Bypass shares one flag with `start` and `stop`, so ending a bypass also starts a kernel that
    // `stop` had halted.
    if (bypass) kernel_->stop();
    else kernel_->start();
}

std::expected<void, Error> VLAmplitudeTrackerAudioUnit::allocateRenderResources() {
    auto allocated = allocateWithMatchingChannels(*this, *kernel_);
    // Written on failure too, so a failed allocation after a good one turns `isSetUp` false.
    kernel_->resetted.store(allocated.has_value(), std::memory_order_relaxed);
    return allocated;
}

void VLAmplitudeTrackerAudioUnit::deallocateRenderResources() {
    BufferedAudioUnit::deallocateRenderResources();
    kernel_->resetted.store(false, std::memory_order_relaxed);
    // The render code reads the follower pointers without a lock, so they are freed last and never
    // during rendering.
    kernel_->destroyFollowers();
}

VLProcessEventsBlock VLAmplitudeTrackerAudioUnit::processEventsBlock(const AVAudioFormat&) {
    return kernelProcessEventsBlock(kernel_.get());
}
