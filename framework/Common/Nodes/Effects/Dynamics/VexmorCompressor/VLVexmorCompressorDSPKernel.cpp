/*
 * Renders frame by frame: the ramps advance once, changed values go to both compressors, and then
 * each channel's sample passes through saturation and gain. init builds the processors from the
 * current parameter values and has to run before process, which otherwise leaves the output
 * untouched.
 */
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorDSPKernel.hpp"

VLVexmorCompressorDSPKernel::VLVexmorCompressorDSPKernel()
    : VLOlderEffectKernel<5>({{
          {1.0f, 20.0f, 1.0f, 20.0f, 1.0f, 20.0f, 1.0f},
          {-100.0f, 0.0f, -100.0f, 0.0f, -100.0f, 0.0f, 0.0f},
          {0.1f, 500.0f, 0.1f, 500.0f, 20.0f, 500.0f, 0.1f},
          {0.1f, 500.0f, 0.1f, 500.0f, 20.0f, 500.0f, 0.1f},
          {0.1f, 20.0f, 0.1f, 20.0f, 0.1f, 20.0f, 0.1f},
      }}) {}

void VLVexmorCompressorDSPKernel::init(int channelCount, double rate) noexcept {
    channels = channelCount;
    const int r = static_cast<int>(rate);
    const float t = value(threshold);
    // New objects replace the old ones, which also clears envelopes, delay lines and filter
    // history; process uses these pointers, so no render may overlap.
    leftCompressor_ = std::make_unique<Compressor>(t, value(ratio), value(attackDuration), value(releaseDuration), r);
    rightCompressor_ = std::make_unique<Compressor>(t, value(ratio), value(attackDuration), value(releaseDuration), r);
    leftVorsk_ = std::make_unique<VorskProcessor>(r);
    rightVorsk_ = std::make_unique<VorskProcessor>(r);
    initRampers();
}

void VLVexmorCompressorDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    // A negative channel count is raised to 0 first, since the cast would turn -1 into 4294967295.
    const std::uint32_t count = channelsPresent(static_cast<std::uint32_t>(std::max(channels, 0)));
    if (count == 0 || !leftCompressor_) return;
    const bool playing = isStarted();
    const bool saturating = vorskIsOn();
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t index = bufferOffset + i;
        if (stepRampers()) {
            for (Compressor* c : {leftCompressor_.get(), rightCompressor_.get()})
                c->setParameters(value(threshold), value(ratio), value(attackDuration), value(releaseDuration));
        }
        for (std::uint32_t c = 0; c < count; ++c) {
            const float x = inBufferListPtr->channel(c)[index];
            float& out = outBufferListPtr->channel(c)[index];
            // While stopped, the input is copied and the processors keep their state, but the
            // ramps above still advance.
            if (!playing) {
                out = x;
                continue;
            }
            VorskProcessor& stage = c == 0 ? *leftVorsk_ : *rightVorsk_;
            Compressor& compressor = c == 0 ? *leftCompressor_ : *rightCompressor_;
            // The stage runs even when its result is dropped, so its filter history follows the
            // signal and is current when the switch turns on.
            const float saturated = stage.doVorsk(x, value(vorsk), value(vorsk));
            out = compressor.Process(saturating ? saturated : x, false, 1.0f);
        }
    }
}
