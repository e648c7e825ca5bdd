#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Filters/VLPlatformFilterWrapper.hpp"

// The platform's high-pass filter ('aufx' 'hpas' 'appl') as a node with a dry/wet mix.
// cutoffFrequency (parameter 0) clamps to 0 to 22050 Hz; resonance (parameter 1) is the resonance, -20 to 40 dB; the cutoff's lower clamp is 0 Hz, so the unit's own 10 Hz limit keeps it safe.
// The initialiser writes parameters 0, then 1. Control thread.
class VLHighPassFilter : public VLPlatformFilterWrapper, public AUEffect<VLHighPassFilter> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLHighPassFilter(const std::shared_ptr<VLNode>& input = nullptr, double cutoffFrequency = 6900, double resonance = 0);

    double resonance() const { return second(); }
    void setResonance(double value) { setSecond(value); }
};
