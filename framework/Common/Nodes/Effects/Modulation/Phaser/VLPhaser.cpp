/*
 * Describes the phaser component and builds its nodes from nine starting values.
 */
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"

const AudioComponentDescription& VLPhaser::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("phas");
    return description;
}

std::shared_ptr<VLPhaser> VLPhaser::create(const std::shared_ptr<VLOutput>& input, double notchMinimumFrequency,
                                           double notchMaximumFrequency, double notchWidth, double notchFrequency,
                                           double vibratoMode, double depth, double feedback, double inverted,
                                           double lfoBPM) {
    // The values stand in address order, 0 for notchMinimumFrequency to 8 for lfoBPM. All are
    // doubles, so two swapped entries would still compile and set the wrong parameters.
    return build(input, {notchMinimumFrequency, notchMaximumFrequency, notchWidth, notchFrequency, vibratoMode, depth,
                         feedback, inverted, lfoBPM});
}
