#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Filters/VLPlatformFilterWrapper.hpp"

// The platform's low-pass filter ('aufx' 'lpas' 'appl') as a node with a dry/wet mix.
// cutoffFrequency (parameter 0) clamps to 10 to 22050 Hz; resonance (parameter 1) is the resonance, -20 to 40 dB.
// The initialiser writes parameters 1, then 0. Control thread.
class VLLowPassFilter : public VLPlatformFilterWrapper, public AUEffect<VLLowPassFilter> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLLowPassFilter(const std::shared_ptr<VLNode>& input = nullptr, double cutoffFrequency = 6900, double resonance = 0);

    double resonance() const { return second(); }
    void setResonance(double value) { setSecond(value); }
};
