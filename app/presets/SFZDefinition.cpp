#include "app/presets/SFZDefinition.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "platform/foundation/BuildSettings.hpp"

#include <charconv>

namespace {

// A decimal integer with an optional sign and digits 0 to 9 only that fits in 64 bits.
std::optional<std::int64_t> parseID(const std::string& text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars reads the sign itself; "+" is not one of its forms.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<SFZDefinition> SFZDefinition::fromRow(const std::vector<std::string>& row, const std::string& basePath) {
    if (row.size() < 4) return std::nullopt;
    const auto id = parseID(row[0]);
    if (!id) return std::nullopt;
    std::string base = basePath;
    if (row[3] == "Sub") {
        const auto sub = bundleResource(BuildSettings::current().assetsBundleIdentifier, "Sounds/Sub");
        if (!sub) return std::nullopt;
        base = sub->string();
    }
    return SFZDefinition{*id, std::filesystem::path(base + "/" + row[1]), row[2], row[3]};
}
