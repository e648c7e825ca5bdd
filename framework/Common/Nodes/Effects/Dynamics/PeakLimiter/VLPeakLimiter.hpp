#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"

#include <cstdint>

// A node over the platform's peak limiter ('aufx' 'lmtr' 'appl'), with a dry/wet mix made
// by the wrapper's internal mixers.
//
// Properties (clamped by the setters, written by id; the initialiser writes them unclamped):
// attackDuration 0.001 to 0.03 s (id 0), decayDuration 0.001 to 0.06 s (id 1), preGain
// -40 to 40 dB (id 2); dryWetMix 0 to 1. Control thread.
class VLPeakLimiter : public VLCrossfadeWrapper, public AUEffect<VLPeakLimiter> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLPeakLimiter(const std::shared_ptr<VLNode>& input = nullptr, double attackDuration = 0.012,
                           double decayDuration = 0.024, double preGain = 0.0);

    double attackDuration() const { return attackDuration_; }
    void setAttackDuration(double value);
    double decayDuration() const { return decayDuration_; }
    void setDecayDuration(double value);
    double preGain() const { return preGain_; }
    void setPreGain(double value);

    // The frames its output lags its input at `sampleRate`: it looks ahead by its attack time.
    std::uint32_t lookAheadFrames(double sampleRate) const;

private:
    double attackDuration_;
    double decayDuration_;
    double preGain_;
};
