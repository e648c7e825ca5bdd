#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/VLUnitMixWrapper.hpp"

// A node over the decimation stage and final mix of the platform's distortion unit; the
// initialiser turns the delay, polynomial and ring-modulator stages off. The decimation mix
// and the soft-clip gain keep the unit's own values. Properties (0 to 1, written in percent
// form): decimation (id 3), rounding (id 4), mix (id 15, the final mix). Start and stop act
// on `mix`. Control thread.
class VLDecimator : public VLUnitMixWrapper, public AUEffect<VLDecimator> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLDecimator(const std::shared_ptr<VLNode>& input = nullptr, double decimation = 0.5,
                         double rounding = 0.0, double mix = 1.0);
    ~VLDecimator() override = default;

    double decimation() const { return decimation_; }
    void setDecimation(double value);
    double rounding() const { return rounding_; }
    void setRounding(double value);
    double mix() const { return unitMix(); }
    void setMix(double value) { setUnitMix(value); }

private:
    double decimation_;
    double rounding_;
};
