/*
 * Builds parameters, groups and whole trees, and finds parameters in a finished tree. The creation
 * functions move their arguments on to the classes concerned; the two lookups differ in reach, one
 * going through the list from allParameters() and the other through valueForKey.
 */
#include "platform/audiounit/AUParameterTree.hpp"

AUParameterTree::AUParameterTree() : AUParameterGroup("", "") {}

std::shared_ptr<AUParameter> AUParameterTree::createParameterWithIdentifier(
    std::string identifier, std::string name, AUParameterAddress address, AUValue min, AUValue max,
    AudioUnitParameterUnit unit, std::optional<std::string> unitName, AudioUnitParameterOptions flags,
    std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters) {
    return AUParameter::create(std::move(identifier), std::move(name), address, min, max, unit,
                               std::move(unitName), flags, std::move(valueStrings),
                               std::move(dependentParameters));
}

std::shared_ptr<AUParameterGroup> AUParameterTree::createGroupWithIdentifier(
    std::string identifier, std::string name, std::vector<std::shared_ptr<AUParameterNode>> children) {
    return AUParameterGroup::create(std::move(identifier), std::move(name), std::move(children));
}

std::shared_ptr<AUParameterTree> AUParameterTree::createTreeWithChildren(
    std::vector<std::shared_ptr<AUParameterNode>> children) {
    // The constructor is private, which std::make_shared could not reach. The tree is owned by a
    // shared_ptr before adopt runs, as weak_from_this gives nothing earlier.
    std::shared_ptr<AUParameterTree> tree(new AUParameterTree());
    tree->adopt(std::move(children));
    return tree;
}

std::shared_ptr<AUParameter> AUParameterTree::parameterWithAddress(AUParameterAddress address) const {
    // A linear search: when two parameters share an address, the first in the list is returned.
    for (auto& parameter : allParameters())
        if (parameter->address() == address) return parameter;
    return nullptr;
}

std::shared_ptr<AUParameter> AUParameterTree::operator[](const std::string& key) const {
    auto node = valueForKey(key);
    // This test is what makes the unchecked static cast below valid.
    if (!node || node->isGroup()) return nullptr;
    return std::static_pointer_cast<AUParameter>(node);
}
