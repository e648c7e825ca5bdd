#pragma once

#include "app/presets/SFZDefinition.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// A list of the sounds the layers can play.
class SFZCollection {
public:
    virtual ~SFZCollection() = default;

    // The sounds, in list order. Any thread except the render thread.
    virtual const std::vector<SFZDefinition>& sfzs() const = 0;

    // The first sound whose id is `id`, or none. Any thread except the render thread.
    std::optional<SFZDefinition> firstSFZ(std::int64_t id) const;
};
