#pragma once

#include <memory>
#include <string>
#include <vector>

// One stored parameter value of a preset: the parameter's host identifier ("pixtorn" and its
// key) and its host value (normalised 0 to 1, a sound number for the two layer sounds).
// Never changed once made, so copies of a preset share their pairs; any thread.
class ParameterValuePair {
public:
    ParameterValuePair(std::string identifier, float value) : identifier(std::move(identifier)), value(value) {}

    const std::string identifier;
    const float value;
};

using ParameterValuePairs = std::vector<std::shared_ptr<const ParameterValuePair>>;
