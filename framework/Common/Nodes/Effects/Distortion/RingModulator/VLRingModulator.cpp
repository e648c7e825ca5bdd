/*
 * Drives the ring modulator of the distortion unit that VLDistortion also uses. The constructor
 * writes the starting values, and the setters later clamp, store and write single ones.
 */
#include "framework/Common/Nodes/Effects/Distortion/RingModulator/VLRingModulator.hpp"

#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"

using P = VLDistortionParameter;

AudioComponentDescription VLRingModulator::ComponentDescription() { return VLDistortion::ComponentDescription(); }

VLRingModulator::VLRingModulator(const std::shared_ptr<VLNode>& input, double frequency1, double frequency2,
                                 double balance, double mix)
    : VLUnitMixWrapper(input, ComponentDescription(), 1.0, +P::finalMix, "mix", mix), frequency1_(frequency1),
      frequency2_(frequency2), balance_(balance) {
    // Written directly in percent and not changed by any setter here, so `mix` alone sets the
    // balance of dry and processed signal.
    au().setParameter(+P::ringModMix, 100.0);
    au().setParameter(+P::ringModFreq1, frequency1_);
    au().setParameter(+P::ringModFreq2, frequency2_);
    au().setPercentParameter(+P::ringModBalance, balance_);
    writeUnitMix();
}

// Clamped and written in hertz, so a request for 9000 becomes 8000.
void VLRingModulator::setFrequency1(double value) {
    au().setClamped(frequency1_, value, 0.1, 8000.0, +P::ringModFreq1, "frequency1");
}

void VLRingModulator::setFrequency2(double value) {
    au().setClamped(frequency2_, value, 0.1, 8000.0, +P::ringModFreq2, "frequency2");
}

// The last argument selects percent form, so 0.5 reaches the unit as 50.
void VLRingModulator::setBalance(double value) {
    au().setClamped(balance_, value, 0.0, 1.0, +P::ringModBalance, "balance", true);
}
