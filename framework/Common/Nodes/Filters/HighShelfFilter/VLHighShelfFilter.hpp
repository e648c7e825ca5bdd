#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Filters/VLPlatformFilterWrapper.hpp"

// The platform's high-shelf filter ('aufx' 'hshf' 'appl') as a node with a dry/wet mix.
// cutoffFrequency (parameter 0) clamps to 10000 to 22050 Hz; gain (parameter 1) is the shelf gain, -40 to 40 dB.
// The initialiser writes parameters 0, then 1. Control thread.
class VLHighShelfFilter : public VLPlatformFilterWrapper, public AUEffect<VLHighShelfFilter> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLHighShelfFilter(const std::shared_ptr<VLNode>& input = nullptr, double cutOffFrequency = 10000, double gain = 0);

    double gain() const { return second(); }
    void setGain(double value) { setSecond(value); }
};
