#pragma once

#include "app/presets/FactoryBankBuilder.hpp"

#include <vector>

namespace factorybanks {

// The factory banks: our own sounds over the sound database's instruments and the
// oscillators.
const std::vector<BankVoicing>& factoryVoicings();

}  // namespace factorybanks
