#pragma once

#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/Equalisator.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VorskProcessor.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectKernel.hpp"

#include <cstdint>
#include <memory>

// The guitar processor's kernel: for channels 0 and 1 (those the buffer lists have; no other
// channel is touched) input gain, the saturation stage at drive 2 x distortion, the high shelf
// (6100 Hz, q 1.6, highGain x 15 dB), the mid peak (2450 Hz, 1.7 octaves, midGain x 2.5 dB), the
// low shelf (120 Hz, q 0.75, lowGain x 2 dB), then postGain / (distortion x 0.8). The equalisers
// take the rate given to `init` and are recomputed only when a ramper's value changed.
//
// Bounds: preGain 0...10, postGain 0...1, the band gains -1...1 (-10...10 through render-event
// ramps), distortion 1...20.
class VLBrontalGuitarProcessorDSPKernel final : public VLOlderEffectKernel<6> {
public:
    enum Address : AUParameterAddress { preGain = 0, postGain = 1, lowGain = 2, midGain = 3, highGain = 4,
                                        distortion = 5 };

    VLBrontalGuitarProcessorDSPKernel();

    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Nothing to release. Control thread.
    void destroy() noexcept {}

    // Direct setters. Control thread, not rendering.
    void setPreGain(float v) noexcept { setDirect(preGain, v); }
    void setPostGain(float v) noexcept { setDirect(postGain, v); }
    void setLowGain(float v) noexcept { setDirect(lowGain, v); }
    void setMidGain(float v) noexcept { setDirect(midGain, v); }
    void setHighGain(float v) noexcept { setDirect(highGain, v); }
    void setDistortion(float v) noexcept { setDirect(distortion, v); }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    // The three bands of one channel, in the order the signal passes them.
    struct Bands {
        Equalisator high;
        Equalisator mid;
        Equalisator low;
    };
    void tune() noexcept;

    std::unique_ptr<VorskProcessor> vorsk_[2];
    Bands bands_[2];
    double rate_ = 44100.0;
};
