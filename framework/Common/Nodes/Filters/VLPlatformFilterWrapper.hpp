#pragma once

#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"

// The frame of the platform filter wrappers: one of the platform's filter units ('aufx', its
// subtype, 'appl') in the four-mixer crossfade, with parameter 0 the cutoff or corner in
// hertz and parameter 1 the resonance or shelf gain in decibels. Setters clamp to the
// member's ranges, store and write at once; the initialiser stores and writes its arguments
// unclamped, in the member's order. Control thread.
class VLPlatformFilterWrapper : public VLCrossfadeWrapper {
public:
    // What tells one member from another: subtype, ranges, and the order of the first writes.
    struct Member {
        const char* subType;
        double cutoffLower, cutoffUpper;
        const char* secondName;
        double secondLower, secondUpper;
        bool writesSecondFirst;
    };

    // Hertz.
    double cutoffFrequency() const { return cutoffFrequency_; }
    void setCutoffFrequency(double value);

protected:
    VLPlatformFilterWrapper(const std::shared_ptr<VLNode>& input, const Member& member, double cutoffFrequency,
                            double second);

    // The resonance or gain, decibels.
    double second() const { return second_; }
    void setSecond(double value);

private:
    const Member& member_;
    double cutoffFrequency_;
    double second_;
};
