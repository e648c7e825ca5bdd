/*
 * Supplies the reverb's component identity and its factory, which hands ten values to the base's
 * `build` by position.
 */
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverb.hpp"

const AudioComponentDescription& VLZitaReverb::ComponentDescription() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const AudioComponentDescription description = effectComponentDescription("zita");
    return description;
}

std::shared_ptr<VLZitaReverb> VLZitaReverb::create(const std::shared_ptr<VLOutput>& input, double predelay, double crossoverFrequency, double lowReleaseTime, double midReleaseTime, double dampingFrequency, double equalizerFrequency1, double equalizerLevel1, double equalizerFrequency2, double equalizerLevel2, double dryWetMix) {
    // Address order: entry 0 is predelay, entry 9 dryWetMix.
    return build(input, {predelay, crossoverFrequency, lowReleaseTime, midReleaseTime, dampingFrequency, equalizerFrequency1, equalizerLevel1, equalizerFrequency2, equalizerLevel2, dryWetMix});
}
