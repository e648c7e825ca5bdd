#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"

#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"

using P = VLDistortionParameter;

AudioComponentDescription VLDecimator::ComponentDescription() { return VLDistortion::ComponentDescription(); }

VLDecimator::VLDecimator(const std::shared_ptr<VLNode>& input, double decimation, double rounding, double mix)
    : VLUnitMixWrapper(input, ComponentDescription(), 1.0), decimation_(decimation), rounding_(rounding), mix_(mix) {
    au().setPercentParameter(+P::decimation, decimation_);
    au().setPercentParameter(+P::rounding, rounding_);
    au().setPercentParameter(+P::finalMix, mix_);
    au().setParameter(+P::polynomialMix, 0.0);
    au().setParameter(+P::ringModMix, 0.0);
    au().setParameter(+P::delayMix, 0.0);
}

void VLDecimator::setDecimation(double value) {
    au().setClamped(decimation_, value, 0.0, 1.0, +P::decimation, "decimation", true);
}

void VLDecimator::setRounding(double value) {
    au().setClamped(rounding_, value, 0.0, 1.0, +P::rounding, "rounding", true);
}

void VLDecimator::setMix(double value) { au().setClamped(mix_, value, 0.0, 1.0, +P::finalMix, "mix", true); }
