#pragma once

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPBase.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The fader's kernel: a gain per side with shaped ramps, channel flip and mono sum.
//
// Parameters (address: name, unit, range):
//   0 leftGain, 1 rightGain   linear gain (0 to 4 in the tree); a change through `setParameter`
//                             jumps (no glide), then counts 1024 frames down without moving
//   2 taper                   exponent of the ramp curve, 0.1 to 10
//   3 skew                    blend of the curve with its mirror image, 0 to 1 (clamped)
//   4 offset                  frames of each new ramp that are skipped, 0 to 10^9
//   5 flipStereo, 6 mixToMono booleans (value > 0)
// Render-time parameter events ramp the gains (`startRamp`) and set taper, skew and offset at
// once; the flags change only through `setParameter`.
// Ramp curve (per frame, x the elapsed fraction): (1 - skew) x^taper + skew (1 - |x - 1|^(1/taper)).
// An offset never makes a ramp count wrap: a ramp shorter than its offset ends at its goal.
// Notes: a gain change from the control thread is taken up by the render thread at the start
// of its next stretch of frames, so the render side alone touches the ramps' running state.
// Stereo: mono = (L gL + R gR) / 2 on both (before flip); flip = left R gL, right L gR.
// Mono signal: out = in gL. Channels past the pair pass through. Stopped: every channel passes
// and the ramps hold.
class VLFaderDSP final : public VLDSPBase {
public:
    enum Address : AUParameterAddress {
        leftGain = 0, rightGain = 1, taper = 2, skew = 3, offset = 4, flipStereo = 5, mixToMono = 6
    };

    VLFaderDSP();
    ~VLFaderDSP() override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;
    void start() noexcept override;
    void stop() noexcept override;
    void startRamp(AUParameterAddress address, float value, std::uint32_t durationInFrames) noexcept override;

private:
    struct State {
        ParameterRamper leftGainRamper{1.0f};
        ParameterRamper rightGainRamper{1.0f};
        std::atomic<bool> flipStereo{false};
        std::atomic<bool> mixToMono{false};
        std::atomic<bool> leftChanged{false};  // a UI gain change waits for the render side
        std::atomic<bool> rightChanged{false};
    };
    void setShape(AUParameterAddress address, float value) noexcept;
    // Applies gains written through `setParameter` since the last call. Render thread.
    void takeUpGainChanges() noexcept;

    std::unique_ptr<State> state_;
};

// A new fader kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createFaderDSP(int channelCount, double sampleRate);
