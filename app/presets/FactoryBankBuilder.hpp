#pragma once

#include "app/presets/ModwheelDestination.hpp"
#include "app/presets/PresetBank.hpp"

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One factory sound as a table row: its fixed uid and texts, and the host values that differ
// from the parameters' defaults, by parameter key ("cutoff", "volumeControl", ...).
struct PresetVoicing {
    std::string uid;
    std::string name;
    std::string infoText;
    ModwheelDestination modWheelDestination = ModwheelDestination::layerMix;
    std::int64_t presetCategory = 0;
    double seqTempo = 120.0;
    std::vector<std::pair<std::string, float>> values;
};

// One factory bank as a table: its fixed uuid, name, MIDI bank number and sounds.
struct BankVoicing {
    std::string uuid;
    std::string name;
    std::uint8_t number = 0;
    std::vector<PresetVoicing> presets;
};

// The banks of the table, each preset holding one pair per host parameter (the table's value
// or the parameter's default). Refuses, naming the fault: an unknown or repeated key, a value
// that is not finite or lies outside its parameter's range (0 to 1 for normalised ones), a
// layer sound that is not in `soundIDs`, a uid or uuid that is no upper-case uuid or is used
// twice, and two banks with one number. Pure.
std::expected<std::vector<PresetBank>, std::string> buildFactoryBanks(const std::vector<BankVoicing>& table,
                                                                      const std::set<std::int64_t>& soundIDs);
