/*
 * Sets up the kernel and publishes an empty parameter tree.
 */
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrumentAudioUnit.hpp"

#include "framework/core/VLParameterFactory.hpp"

void VLCallbackInstrumentAudioUnit::createParameters() {
    setUpKernel();
    auto tree = VLParameterFactory::treeWithChildren({});
    // With no parameters to serve, the observer discards writes and the provider answers 0.
    tree->setImplementorValueObserver([](AUParameter&, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter&) -> AUValue { return 0; });
    setParameterTree(tree);
}
