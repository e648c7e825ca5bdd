/*
 * Supplies the tanh distortion node's component description and its factory, which passes the
 * input and four starting values to the base's `build`.
 */
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"

const AudioComponentDescription& VLTanhDistortion::ComponentDescription() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const AudioComponentDescription description = effectComponentDescription("dist");
    return description;
}

std::shared_ptr<VLTanhDistortion> VLTanhDistortion::create(const std::shared_ptr<VLOutput>& input, double pregain,
                                                           double postgain, double positiveShapeParameter,
                                                           double negativeShapeParameter) {
    // The list follows parameter addresses 0 to 3; all four are doubles, so a swapped pair would
    // still compile.
    return build(input, {pregain, postgain, positiveShapeParameter, negativeShapeParameter});
}
