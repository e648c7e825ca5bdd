/*
 * Wraps the platform's peak limiter and keeps a double copy of its three controls. The constructor
 * writes them as given, the setters clamp and write by id, and the look-ahead is worked out from
 * the kept attack without asking the unit.
 */
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"

#include "platform/avfaudio/PeakLimiterDSP.hpp"

namespace {

// The unit's own parameter numbers; a changed value would write to a different control.
enum Parameter : AudioUnitParameterID { attackTime = 0, decayTime = 1, preGainId = 2 };

} // namespace

AudioComponentDescription VLPeakLimiter::ComponentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("lmtr"));
}

VLPeakLimiter::VLPeakLimiter(const std::shared_ptr<VLNode>& input, double attackDuration, double decayDuration,
                             double preGain)
    : VLCrossfadeWrapper(input, ComponentDescription()), attackDuration_(attackDuration),
      decayDuration_(decayDuration), preGain_(preGain) {
    // The wrapper base is constructed first, so `au()` is ready for these writes.
    au().setParameter(attackTime, attackDuration_);
    au().setParameter(decayTime, decayDuration_);
    au().setParameter(preGainId, preGain_);
}

void VLPeakLimiter::setAttackDuration(double value) {
    // The kept attack also feeds `lookAheadFrames`, so after a change the lag has to be read
    // again.
    au().setClamped(attackDuration_, value, 0.001, 0.03, attackTime, "attackDuration");
}

void VLPeakLimiter::setDecayDuration(double value) {
    au().setClamped(decayDuration_, value, 0.001, 0.06, decayTime, "decayDuration");
}

void VLPeakLimiter::setPreGain(double value) { au().setClamped(preGain_, value, -40.0, 40.0, preGainId, "preGain"); }

// The lag depends on the rate as well as the attack: 0.012 s spans 576 frames at 48000 Hz.
std::uint32_t VLPeakLimiter::lookAheadFrames(double sampleRate) const {
    // The unit holds the attack as its 32-bit parameter value.
    return platform::PeakLimiterDSP::lookAheadFrames(static_cast<float>(attackDuration_), sampleRate);
}
