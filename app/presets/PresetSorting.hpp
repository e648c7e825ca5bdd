#pragma once

#include "app/presets/InstrumentPreset.hpp"

#include <string>
#include <vector>

// The name with ASCII letters in lower case, as presets are compared by name. Any thread.
std::string lowerCasedName(const std::string& name);

// Sorts in place by lower-cased name, ascending; equal names keep their order. Any thread.
void sortPresetsByName(std::vector<InstrumentPreset>& presets);
