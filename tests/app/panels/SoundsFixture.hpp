#pragma once

#include "app/presets/SFZDefinition.hpp"

#include <vector>

// The small sound table every test of this program sees as the assets bundle's: set up
// before the first test, removed at exit. Rows in table order.
namespace sounds_fixture {

struct Row {
    std::int64_t id;
    const char* name;
};

// In table order: the names differ in case and first letter so that both packs, the
// lower-cased sort and the names in neither pack show.
inline const std::vector<Row> kRows{
    {10, "Nylon Pluck"}, {20, "mellow Keys"}, {30, "analog Bass"}, {40, "Analog Brass"},
    {50, "8-Bit Lead"},  {60, "Zither"},      {70, "Mallet Bells"}, {80, "nova Choir"},
};

// The sounds as the engine owner reads them, in table order.
std::vector<SFZDefinition> sounds();

} // namespace sounds_fixture
