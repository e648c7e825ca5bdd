#pragma once

#include "framework/Common/Internals/Testing/VLTesterDSPKernel.hpp"
#include "framework/core/BufferedAudioUnit.hpp"

#include <cstdint>
#include <memory>
#include <string>

// The tester's unit: one input bus, a silent output, an empty parameter tree, and the kernel
// that collects samples for the digest.
class VLTesterAudioUnit final : public BufferedAudioUnit {
public:
    bool canProcessInPlace() const override { return true; }

    // Samples collected so far. Any thread.
    std::uint32_t samples() const noexcept { return kernel_->samples.load(std::memory_order_acquire); }
    // Samples to collect: a new test module for that many (the collected count is kept).
    // Negative counts are refused. Control thread, not rendering.
    void setSamples(std::int32_t count);
    std::uint32_t totalSamples() const noexcept { return kernel_->totalSamples; }

    // The digest of the collected samples. Control thread, once collection has finished.
    std::string md5() { return kernel_->digest(); }

    // Any thread.
    void start() { kernel_->start(); }
    void stop() { kernel_->stop(); }

    // Fails with -10875 when input and output differ in channel count; otherwise the base
    // allocation, then the kernel initialised with the output format. Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    // The base's; the test module is kept. Control thread, not rendering.
    void deallocateRenderResources() override;
    VLProcessEventsBlock processEventsBlock(const AVAudioFormat& format) override;

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using BufferedAudioUnit::BufferedAudioUnit;

    std::unique_ptr<VLTesterDSPKernel> kernel_ = std::make_unique<VLTesterDSPKernel>();
};
