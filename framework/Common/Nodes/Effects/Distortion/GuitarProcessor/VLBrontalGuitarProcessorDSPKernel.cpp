/*
 * Runs the guitar processor sample by sample. `init` builds the saturation stages and filters for
 * a sample rate, `tune` turns the band gains into filter coefficients, and `process` steps the
 * ramps, retunes when needed and renders up to two channels. Each channel has its own saturation
 * stage and filters, while the parameter values are shared.
 */
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessorDSPKernel.hpp"

// One row per address, with the starting value last. The band gains' wider pair, -10 to 10, is the
// bound for render-event ramps.
VLBrontalGuitarProcessorDSPKernel::VLBrontalGuitarProcessorDSPKernel()
    : VLOlderEffectKernel<6>({{
          {0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f, 5.0f},
          {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.7f},
          {-1.0f, 1.0f, -10.0f, 10.0f, -1.0f, 1.0f, 0.0f},
          {-1.0f, 1.0f, -10.0f, 10.0f, -1.0f, 1.0f, 0.0f},
          {-1.0f, 1.0f, -10.0f, 10.0f, -1.0f, 1.0f, 0.0f},
          {1.0f, 20.0f, 1.0f, 20.0f, 1.0f, 20.0f, 1.0f},
      }}) {}

void VLBrontalGuitarProcessorDSPKernel::init(int channelCount, double rate) noexcept {
    channels = channelCount;
    rate_ = rate;
    for (auto& v : vorsk_) v = std::make_unique<VorskProcessor>(static_cast<int>(rate));
    for (Bands& b : bands_) b = Bands{};
    // The order matters: `tune` reads the ramped gains and `rate_`, so both must be set before it
    // runs.
    initRampers();
    tune();
}

void VLBrontalGuitarProcessorDSPKernel::tune() noexcept {
    for (Bands& b : bands_) {
        b.low.calc_filter_coeffs(7, 120.0, rate_, 0.75, value(lowGain) * 2.0, false);
        b.mid.calc_filter_coeffs(6, 2450.0, rate_, 1.7, value(midGain) * 2.5, true);
        b.high.calc_filter_coeffs(8, 6100.0, rate_, 1.6, value(highGain) * 15.0, false);
    }
}

void VLBrontalGuitarProcessorDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const std::uint32_t count = channelsPresent(2);
    // Before `init` there is no saturation stage, and the output is left untouched.
    if (count == 0 || !vorsk_[0]) return;
    const bool playing = isStarted();
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t index = bufferOffset + i;
        // Stepped once per frame, outside the channel loop, so both channels see the same values
        // and ramps keep their speed. It also runs while stopped, which keeps the filters tuned.
        if (stepRampers()) tune();
        const float drive = 2.0f * value(distortion);
        // Offsets the level that the drive adds: distortion 1 gives drive 2 and scale 1.25,
        // distortion 20 gives drive 40 and scale 0.0625. The lower bound of 1 keeps the divisor
        // above zero.
        const double scale = 1.0 / (static_cast<double>(value(distortion)) * 0.8);
        for (std::uint32_t c = 0; c < count; ++c) {
            const float x = inBufferListPtr->channel(c)[index];
            float& out = outBufferListPtr->channel(c)[index];
            // While stopped the input is copied, and the saturation and filters do not advance.
            if (!playing) {
                out = x;
                continue;
            }
            const float t = vorsk_[c]->doVorsk(x * value(preGain), drive, drive);
            Bands& b = bands_[c];
            // Reads from the inside out: high shelf, mid peak, low shelf.
            const float h = b.low.filter(b.mid.filter(b.high.filter(t)));
            out = static_cast<float>(static_cast<double>(value(postGain)) * (static_cast<double>(h) * scale));
        }
    }
}
