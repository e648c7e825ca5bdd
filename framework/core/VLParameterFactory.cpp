/*
 * Builds audio-unit parameters and parameter trees through AUParameterTree. Both single-parameter
 * constructors end in one call there, and a table goes row by row through that call before its
 * tree is assembled. Defaults are a separate, later step: a caller makes the tree from its table
 * and then hands both to setDefaultValues.
 */
#include "framework/core/VLParameterFactory.hpp"

#include <cstdio>

std::shared_ptr<AUParameter> VLParameterFactory::parameterWithIdentifier(std::string identifier, std::string name,
                                                                         AUParameterAddress address, float min,
                                                                         float max, AudioUnitParameterUnit unit,
                                                                         AudioUnitParameterOptions flags) {
    return AUParameterTree::createParameterWithIdentifier(std::move(identifier), std::move(name), address, min, max,
                                                          unit, std::nullopt, flags, {}, {});
}

std::shared_ptr<AUParameter> VLParameterFactory::createParameter(std::string identifier, std::string name,
                                                                 AUParameterAddress address, double min, double max,
                                                                 AudioUnitParameterUnit unit,
                                                                 AudioUnitParameterOptions flags) {
    return parameterWithIdentifier(std::move(identifier), std::move(name), address, static_cast<float>(min),
                                   static_cast<float>(max), unit, flags);
}

std::shared_ptr<AUParameterTree> VLParameterFactory::treeWithChildren(
    std::vector<std::shared_ptr<AUParameter>> children) {
    // A vector of parameter pointers does not convert to a vector of node pointers, so the
    // elements are copied across in order.
    std::vector<std::shared_ptr<AUParameterNode>> nodes(children.begin(), children.end());
    auto tree = AUParameterTree::createTreeWithChildren(std::move(nodes));
    tree->setImplementorStringFromValueCallback([](AUParameter& parameter, const AUValue* value) {
        char text[64];
        // A null value asks for the text of the parameter's current value. The buffer holds the
        // widest finite float: sign, 39 digits, point, three decimals and terminator make 45
        // bytes.
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value ? *value : parameter.value()));
        return std::string(text);
    });
    return tree;
}

std::shared_ptr<AUParameterTree> VLParameterFactory::treeWithTable(std::span<const VLNodeParameter> table) {
    std::vector<std::shared_ptr<AUParameter>> parameters;
    parameters.reserve(table.size());
    // The row's default, ramp and clamp fields are not passed on to the tree.
    for (const VLNodeParameter& row : table)
        parameters.push_back(parameterWithIdentifier(row.identifier, row.displayName, row.address, row.minimum,
                                                     row.maximum, row.unit, row.flags));
    return treeWithChildren(std::move(parameters));
}

void VLParameterFactory::setDefaultValues(const AUParameterTree& tree, std::span<const VLNodeParameter> table) {
    // Rows are matched by address, so the tree's order need not be the table's.
    for (const VLNodeParameter& row : table)
        if (auto parameter = tree.parameterWithAddress(row.address)) parameter->setValue(row.defaultValue);
}
