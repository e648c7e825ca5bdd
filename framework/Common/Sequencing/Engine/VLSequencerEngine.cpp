/*
 * Publishes the start point as the unit's parameter at address 0, linked both ways to the kernel,
 * and guards the tempo.
 */
#include "framework/Common/Sequencing/Engine/VLSequencerEngine.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <cmath>

void VLSequencerEngine::createParameters() {
    setUpKernel();
    auto startPoint = VLParameterFactory::parameterWithIdentifier("startPoint", "startPoint", 0, 0.0f, 1.0f,
                                                                  AudioUnitParameterUnit::Generic);
    startPoint->setValue(0.0f);
    // The observer is not attached yet, so the kernel is given the starting value directly.
    kernel_.setStartPointUIValue(0.0f);
    auto tree = VLParameterFactory::treeWithChildren({startPoint});
    // Both callbacks hold a bare this, so they must not run after the engine is destroyed.
    tree->setImplementorValueObserver([this](AUParameter& parameter, AUValue value) {
        if (parameter.address() == 0) kernel_.setStartPointUIValue(value);
    });
    tree->setImplementorValueProvider([this](AUParameter& parameter) -> AUValue {
        return parameter.address() == 0 ? kernel_.startPointUIValue() : 0.0f;
    });
    setParameterTree(tree);
}

void VLSequencerEngine::setTempo(double tempo) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(tempo > 0) || !std::isfinite(tempo)) {
        VLLog("Tempo must be a positive number, not " + std::to_string(tempo) + "; it stays " +
              std::to_string(kernel_.tempo()));
        return;
    }
    kernel_.setTempo(tempo);
}
