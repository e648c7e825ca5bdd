/*
 * Drives the decimation stage of the distortion unit that VLDistortion also uses. The constructor
 * writes the starting values, and the setters later clamp, store and write single ones.
 */
#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"

#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"

using P = VLDistortionParameter;

AudioComponentDescription VLDecimator::ComponentDescription() { return VLDistortion::ComponentDescription(); }

VLDecimator::VLDecimator(const std::shared_ptr<VLNode>& input, double decimation, double rounding, double mix)
    : VLUnitMixWrapper(input, ComponentDescription(), 1.0, +P::finalMix, "mix", mix), decimation_(decimation),
      rounding_(rounding) {
    au().setPercentParameter(+P::decimation, decimation_);
    au().setPercentParameter(+P::rounding, rounding_);
    writeUnitMix();
    // These mixes are zeroed because the final mix covers the whole unit: a stage left on would be
    // heard along with the decimation.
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
