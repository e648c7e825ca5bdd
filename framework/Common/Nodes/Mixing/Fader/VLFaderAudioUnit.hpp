#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/core/VLAudioUnitBase.hpp"

#include <cstdint>

// The fader's unit: declares the seven fader parameters and makes the fader kernel.
// Tree, in order: "leftGain" (0) and "rightGain" (1), linear gain over the fader's gain range;
// "taper" (2) 0.1 to 10; "skew" (3) 0 to 1; "offset" (4) 0 to 10^9 frames; "flipStereo" (5)
// and "mixToMono" (6) booleans. All readable, writable and can-ramp.
class VLFaderAudioUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override;
    bool canProcessInPlace() const override { return true; }

    // The range the gain parameters of units created from now on get (initially 0 to 4).
    // Control thread.
    static ClosedRange<double> gainRange();
    static void setGainRange(ClosedRange<double> range);

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};
