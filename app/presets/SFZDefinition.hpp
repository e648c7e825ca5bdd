#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One sound of the sound database: its id (the value the layer-sound parameters hold), the
// location of its SFZ file, its display name and its category ("card").
struct SFZDefinition {
    std::int64_t id = 0;
    std::filesystem::path url;
    std::string name;
    std::string card;

    // The sound of one table row: column 1 the id (optional sign, decimal digits, signed 64
    // bits), column 2 the SFZ path relative to the base folder, column 3 the name, column 4
    // the category; further columns are ignored. The base folder is the assets bundle's
    // "Sounds/Sub" for the category "Sub" exactly, else `basePath`. None when the row has
    // fewer than four columns, the id is malformed, or a "Sub" row finds no "Sounds/Sub".
    // Any thread except the render thread.
    static std::optional<SFZDefinition> fromRow(const std::vector<std::string>& row, const std::string& basePath);

    bool operator==(const SFZDefinition&) const = default;
};
