/*
 * Gives the Brownian noise node its component description and its construction, which the shared
 * noise node's `make` carries out.
 */
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoise.hpp"

const AudioComponentDescription& VLBrownianNoise::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("bron");
    return description;
}

std::shared_ptr<VLBrownianNoise> VLBrownianNoise::create(double amplitude) {
    return make(amplitude, {__FILE__, "init(amplitude:)", __LINE__});
}
