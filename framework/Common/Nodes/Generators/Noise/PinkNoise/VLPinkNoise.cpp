/*
 * Gives the pink noise node its component description and its construction, which the shared noise
 * node's `make` carries out.
 */
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoise.hpp"

const AudioComponentDescription& VLPinkNoise::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("pink");
    return description;
}

std::shared_ptr<VLPinkNoise> VLPinkNoise::create(double amplitude) {
    return make(amplitude, {__FILE__, "init(amplitude:)", __LINE__});
}
