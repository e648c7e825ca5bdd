#pragma once

#include "app/presets/SFZDefinition.hpp"

#include <string>
#include <vector>

// The list operations the sound screens share. Pure.
namespace sound_lists {

std::string lowered(std::string text);
// Sorted ascending by lower-cased name; names equal in lower case keep their order.
void sortByLoweredName(std::vector<SFZDefinition>& sounds);
// The sounds whose lower-cased name holds the lower-cased text anywhere (all for an empty
// text), sorted by lower-cased name.
std::vector<SFZDefinition> matching(const std::vector<SFZDefinition>& sounds, const std::string& text);

} // namespace sound_lists
