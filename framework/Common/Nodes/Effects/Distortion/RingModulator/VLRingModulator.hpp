#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/VLUnitMixWrapper.hpp"

// A node over the ring modulator and final mix of the platform's distortion unit; the
// initialiser turns the ring modulator's own mix fully on. The delay, decimation and
// polynomial stages keep the unit's own values. Properties: frequency1 (id 10) and
// frequency2 (id 11), 0.1 to 8000 Hz; balance (id 12) and mix (id 15, the final mix), 0 to 1
// in percent form. Start and stop act on `mix`. Control thread.
class VLRingModulator : public VLUnitMixWrapper, public AUEffect<VLRingModulator> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLRingModulator(const std::shared_ptr<VLNode>& input = nullptr, double frequency1 = 100.0,
                             double frequency2 = 100.0, double balance = 0.5, double mix = 1.0);

    double frequency1() const { return frequency1_; }
    void setFrequency1(double value);
    double frequency2() const { return frequency2_; }
    void setFrequency2(double value);
    double balance() const { return balance_; }
    void setBalance(double value);
    double mix() const { return unitMix(); }
    void setMix(double value) { setUnitMix(value); }

private:
    double frequency1_;
    double frequency2_;
    double balance_;
};
