/*
 * Describes the auto-wah component and builds its nodes from three starting values.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWah.hpp"

const AudioComponentDescription& VLAutoWah::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("awah");
    return description;
}

std::shared_ptr<VLAutoWah> VLAutoWah::create(const std::shared_ptr<VLOutput>& input, double wah, double mix,
                                             double amplitude) {
    // The list follows the parameter table's order: wah, mix, amplitude.
    return build(input, {wah, mix, amplitude});
}
