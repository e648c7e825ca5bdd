/*
 * Connects the node's calls to the kernel the unit holds, passing program and slot work through
 * the shared helpers and adding the logging that the kernel leaves to its unit.
 */
#include "framework/core/Operations/VLOperationGeneratorAudioUnit.hpp"

#include "framework/core/Operations/VLOperationUnitSlots.hpp"
#include "framework/core/VLParameterFactory.hpp"

void VLOperationGeneratorAudioUnit::createParameters() {
    setUpKernel();
    // The tree is empty because the slots are reached through the kernel, so the observer ignores
    // writes and the provider answers 0.
    auto tree = VLParameterFactory::treeWithChildren({});
    tree->setImplementorValueObserver([](AUParameter&, AUValue) {});
    tree->setImplementorValueProvider([](AUParameter&) -> AUValue { return 0; });
    setParameterTree(tree);
}

void VLOperationGeneratorAudioUnit::setSporth(const std::string& text) { operation_units::setSporth(kernel_, text); }

void VLOperationGeneratorAudioUnit::trigger(int slot) {
    // Checked here to log the bad number; the kernel repeats the check but drops it silently.
    if (slot < 0 || slot >= VLOperationDSPKernel::kSlotCount) {
        VLLog("Trigger", slot, "is outside the slots 0 to 13; ignored");
        return;
    }
    kernel_.trigger(slot);
}

std::vector<double> VLOperationGeneratorAudioUnit::parameters() const { return operation_units::parameters(kernel_); }

void VLOperationGeneratorAudioUnit::setParameters(const std::vector<double>& values) {
    operation_units::setParameters(kernel_, values);
}

void VLOperationGeneratorAudioUnit::didAllocate() {
    if (!kernel_.compileError().empty())
        VLLog("The program does not compile, keeping the previous one:", kernel_.compileError());
}
