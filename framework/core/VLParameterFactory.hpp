#pragma once

#include "framework/core/VLNodeParameter.hpp"
#include "platform/audiounit/AUParameterTree.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

// The constructors of parameters and parameter trees every unit uses.
struct VLParameterFactory {
    // A parameter with no unit name, value strings or dependents. Control thread.
    static std::shared_ptr<AUParameter> parameterWithIdentifier(std::string identifier, std::string name,
                                                                AUParameterAddress address, float min, float max,
                                                                AudioUnitParameterUnit unit,
                                                                AudioUnitParameterOptions flags = 0);

    // A parameter over a closed range of doubles, the bounds taken as the nearest floats. Control thread.
    static std::shared_ptr<AUParameter> createParameter(std::string identifier, std::string name,
                                                        AUParameterAddress address, double min, double max,
                                                        AudioUnitParameterUnit unit, AudioUnitParameterOptions flags);

    // A tree of the parameters whose texts format the value with "%.3f". Control thread.
    static std::shared_ptr<AUParameterTree> treeWithChildren(std::vector<std::shared_ptr<AUParameter>> children);

    // The tree of a parameter table, its rows in table order, each parameter at its minimum.
    // Control thread.
    static std::shared_ptr<AUParameterTree> treeWithTable(std::span<const VLNodeParameter> table);

    // Sets each row's parameter in `tree` to the row's default; a row the tree lacks is
    // passed over. Control thread.
    static void setDefaultValues(const AUParameterTree& tree, std::span<const VLNodeParameter> table);
};
