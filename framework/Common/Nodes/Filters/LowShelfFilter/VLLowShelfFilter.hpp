#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Filters/VLPlatformFilterWrapper.hpp"

// The platform's low-shelf filter ('aufx' 'lshf' 'appl') as a node with a dry/wet mix.
// cutoffFrequency (parameter 0) clamps to 10 to 200 Hz; gain (parameter 1) is the shelf gain, -40 to 40 dB.
// The initialiser writes parameters 0, then 1. Control thread.
class VLLowShelfFilter : public VLPlatformFilterWrapper, public AUEffect<VLLowShelfFilter> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLLowShelfFilter(const std::shared_ptr<VLNode>& input = nullptr, double cutoffFrequency = 80, double gain = 0);

    double gain() const { return second(); }
    void setGain(double value) { setSecond(value); }
};
