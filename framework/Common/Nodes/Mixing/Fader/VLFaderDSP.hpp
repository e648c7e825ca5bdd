#pragma once

#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLNodeParameter.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The fader's parameters, all in the tree. The gain rows' range is the fader's gain range at
// the time a unit is made (0 to 4 here); no row is clamped by the table (the rampers hold
// their own limits).
struct VLFaderParameters {
    enum Address : AUParameterAddress {
        leftGain = 0, rightGain = 1, taper = 2, skew = 3, offset = 4, flipStereo = 5, mixToMono = 6
    };
    static constexpr VLNodeParameter table[] = {
        {"leftGain", "Left Gain", leftGain, 0.0f, 4.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
        {"rightGain", "Right Gain", rightGain, 0.0f, 4.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
        {"taper", "Taper", taper, 0.1f, 10.0f, AudioUnitParameterUnit::Generic, 1.0f},
        {"skew", "Skew", skew, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.0f},
        {"offset", "Offset", offset, 0.0f, 1000000000.0f, AudioUnitParameterUnit::Generic, 0.0f},
        {"flipStereo", "Flip Stereo", flipStereo, 0.0f, 1.0f, AudioUnitParameterUnit::Boolean, 0.0f},
        {"mixToMono", "Mix To Mono", mixToMono, 0.0f, 1.0f, AudioUnitParameterUnit::Boolean, 0.0f},
    };
};

// The fader's kernel: a gain per side with shaped ramps, channel flip and mono sum.
//
// Parameters (the table above): a gain change through `setParameter` jumps (no glide), then
// counts 1024 frames down without moving; taper is the exponent of the ramp curve, skew the
// blend of the curve with its mirror image (clamped to 0 to 1), offset the frames of each new
// ramp that are skipped; a flag is set while its value is above 0.
// Render-time parameter events ramp the gains (`startRamp`) and set taper, skew and offset at
// once; the flags change only through `setParameter`.
// Ramp curve (per frame, x the elapsed fraction): (1 - skew) x^taper + skew (1 - |x - 1|^(1/taper)).
// An offset never makes a ramp count wrap: a ramp shorter than its offset ends at its goal.
// Notes: a gain change from the control thread is taken up by the render thread at the start
// of its next stretch of frames, so the render side alone touches the ramps' running state.
// Stereo: mono = (L gL + R gR) / 2 on both (before flip); flip = left R gL, right L gR.
// Mono signal: out = in gL. Once both ramps rest, the rest of a stretch holds both goals. Channels past the pair pass through. Stopped: every channel passes
// and the ramps hold.
class VLFaderDSP final : public VLDSPBase, public VLFaderParameters {
public:
    VLFaderDSP();
    ~VLFaderDSP() override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;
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
