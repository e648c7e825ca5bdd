#pragma once

#include "platform/audiounit/AUParameter.hpp"
#include "platform/audiounit/AUParameterGroup.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The parameter tree of a unit: the top group, with lookup by address and by key.
class AUParameterTree : public AUParameterGroup {
public:
    // A new parameter with the given values and the minimum as its value. Control thread.
    static std::shared_ptr<AUParameter> createParameterWithIdentifier(
        std::string identifier, std::string name, AUParameterAddress address, AUValue min, AUValue max,
        AudioUnitParameterUnit unit, std::optional<std::string> unitName, AudioUnitParameterOptions flags,
        std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters);

    // A new group of the given nodes. Control thread.
    static std::shared_ptr<AUParameterGroup> createGroupWithIdentifier(
        std::string identifier, std::string name, std::vector<std::shared_ptr<AUParameterNode>> children);

    // A tree of the given nodes. Control thread.
    static std::shared_ptr<AUParameterTree> createTreeWithChildren(
        std::vector<std::shared_ptr<AUParameterNode>> children);

    // The parameter with `address` anywhere in the tree, or null. Control thread.
    std::shared_ptr<AUParameter> parameterWithAddress(AUParameterAddress address) const;

    // The direct child with identifier `key` when it is a parameter, otherwise null. Control thread.
    std::shared_ptr<AUParameter> operator[](const std::string& key) const;

private:
    AUParameterTree();
};
