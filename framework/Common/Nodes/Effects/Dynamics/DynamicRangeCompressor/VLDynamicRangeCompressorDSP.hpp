#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_compressor.hpp"

#include <atomic>
#include <cstdint>

// The compressor's parameters, each limited by the kernel to its range; address 4 is the ramp
// duration in seconds and address 5 the compression amount (read only); neither is in the tree.
//   ratio            0.01 to 100, 1 (published in hertz)   threshold  -100 to 0 dB, 0
//   attackDuration   0 to 1 s, 0.1                         releaseDuration  0 to 1 s, 0.1
struct VLDynamicRangeCompressorParameters {
    enum Address : AUParameterAddress {
        ratio = 0,
        threshold = 1,
        attackDuration = 2,
        releaseDuration = 3,
        rampDuration = 4,
        compressionAmount = 5,
    };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"ratio", "Ratio to compress with, a value > 1 will compress", ratio, 0.01f, 100.0f, Unit::Hertz,
                    1.0f}),
        clampedRow({"threshold", "Threshold (in dB) 0 = max", threshold, -100.0f, 0.0f, Unit::Generic, 0.0f}),
        clampedRow({"attackDuration", "Attack duration", attackDuration, 0.0f, 1.0f, Unit::Seconds, 0.1f}),
        clampedRow({"releaseDuration", "Release duration", releaseDuration, 0.0f, 1.0f, Unit::Seconds, 0.1f}),
    };
};

// One compressor instance of the kernel and the sum of the absolute changes it made in the
// present `process` call.
struct VLMeteredCompressor {
    sp_compressor module;
    double change = 0.0;
};

// The module steps of a metered instance. Control thread.
int createMeteredCompressor(VLMeteredCompressor** p);
int destroyMeteredCompressor(VLMeteredCompressor** p);
int initMeteredCompressor(sp_data* sp, VLMeteredCompressor* p);

// The compressor's kernel: the compressor module as a paired-module kernel, its four inputs fed
// from the ramps unchanged. After every `process` call with frames and channels the compression
// amount is the mean absolute change the call made to its samples (0 while stopped); it reads
// 0 after `init`.
class VLDynamicRangeCompressorDSP final
    : public VLPairedModuleDSP<VLDynamicRangeCompressorDSP, VLDynamicRangeCompressorParameters, VLMeteredCompressor,
                               createMeteredCompressor, destroyMeteredCompressor, initMeteredCompressor> {
    using Paired = VLPairedModuleDSP<VLDynamicRangeCompressorDSP, VLDynamicRangeCompressorParameters,
                                     VLMeteredCompressor, createMeteredCompressor, destroyMeteredCompressor,
                                     initMeteredCompressor>;

public:
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Any thread: the compression amount at address 5, otherwise the frame's values.
    float getParameter(AUParameterAddress address) noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    void load(VLMeteredCompressor& c) const noexcept {
        c.module.ratio = value(ratio);
        c.module.thresh = value(threshold);
        c.module.atk = value(attackDuration);
        c.module.rel = value(releaseDuration);
    }
    static float compute(VLMeteredCompressor& c, float in) noexcept {
        const float out = platform::soundpipe::compressorSample(c.module, in);
        c.change += static_cast<double>(std::fabs(in - out));
        return out;
    }

private:
    std::atomic<float> amount_{0.0f};
};

// A new compressor kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createDynamicRangeCompressorDSP(int channelCount, double sampleRate);
