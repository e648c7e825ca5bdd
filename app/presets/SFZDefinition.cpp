/*
 * Turns a table row into a sound and rejects rows it cannot use.
 */
#include "app/presets/SFZDefinition.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/DecimalText.hpp"

std::optional<SFZDefinition> SFZDefinition::fromRow(const std::vector<std::string>& row, const std::string& basePath) {
    if (row.size() < 4) return std::nullopt;
    const auto id = platform::decimalInteger(row[0]);
    if (!id) return std::nullopt;
    std::string base = basePath;
    if (row[3] == "Sub") {
        const auto sub = bundleResource(BuildSettings::current().assetsBundleIdentifier, "Sounds/Sub");
        if (!sub) return std::nullopt;
        base = sub->string();
    }
    // With base "/S", the row "7", "Pads/Warm.sfz", "Warm", "Pads" gives id 7 and the location
    // "/S/Pads/Warm.sfz".
    return SFZDefinition{*id, std::filesystem::path(base + "/" + row[1]), row[2], row[3]};
}
