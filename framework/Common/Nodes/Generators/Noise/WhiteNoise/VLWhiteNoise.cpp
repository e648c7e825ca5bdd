/*
 * Gives the white noise node its component description and its factory, which sends its own source
 * position along for log messages.
 */
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoise.hpp"

const AudioComponentDescription& VLWhiteNoise::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("wnoz");
    return description;
}

std::shared_ptr<VLWhiteNoise> VLWhiteNoise::create(double amplitude) {
    return make(amplitude, {__FILE__, "init(amplitude:)", __LINE__});
}
