/*
 * Checks a table of factory sounds and expands it into complete preset banks. Each table value is
 * matched to a parameter, validated and collected per preset; a walk over the parameter catalogue
 * then fills the gaps with defaults. The first fault ends the build with a text naming the bank
 * and, where it applies, the preset, so no partial list is returned.
 */
#include "app/presets/FactoryBankBuilder.hpp"

#include "app/Audio/BaseParameter.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"

#include <cmath>
#include <map>
#include <optional>

namespace {

// A parameter outside the host tree counts as an unknown key, since the presets built below hold
// no pair for it.
std::optional<BaseParameter> parameterWithKey(const std::string& key) {
    for (const auto parameter : kBaseParameterAllCases) {
        if (identifier(parameter) == key && isInHostTree(parameter)) return parameter;
    }
    return std::nullopt;
}

bool isUpperCaseUUID(const std::string& text) { return VLCanonicalUUIDString(text) == text; }

// Returns the tail of a sentence that the caller puts after the key, or nothing when the value is
// acceptable.
std::optional<std::string> valueFault(BaseParameter parameter, float value, const std::set<std::int64_t>& soundIDs) {
    // Must come first: NaN would slip through both range comparisons, and converting an infinite
    // value to an integer is undefined.
    if (!std::isfinite(value)) return "is not finite";
    if (parameter == BaseParameter::layer1Sound || parameter == BaseParameter::layer2Sound) {
        // Sound ids arrive as floats, so 12.5 is refused here before the conversion could cut it
        // to 12.
        if (value != std::floor(value) || !soundIDs.contains(static_cast<std::int64_t>(value)))
            return "is not the id of a sound of the sound database";
        return std::nullopt;
    }
    const auto limits = isNormalized(parameter) ? ClosedRange<double>(0.0, 1.0) : range(parameter);
    if (value < limits.lowerBound || value > limits.upperBound) return "lies outside its range";
    return std::nullopt;
}

}  // namespace

std::expected<std::vector<PresetBank>, std::string> buildFactoryBanks(const std::vector<BankVoicing>& table,
                                                                      const std::set<std::int64_t>& soundIDs) {
    // The build number the factory presets carry.
    const std::string factoryVersion(1, '1');
    // These sets outlive the bank loop, so a repeat is caught across the whole table and not just
    // within one bank.
    std::set<std::string> uuids, uids;
    std::set<int> numbers;
    std::vector<PresetBank> banks;
    for (const auto& voicing : table) {
        const auto where = "bank \"" + voicing.name + "\"";
        if (!isUpperCaseUUID(voicing.uuid)) return std::unexpected(where + ": the uuid is not upper-case uuid text");
        if (!uuids.insert(voicing.uuid).second) return std::unexpected(where + ": the uuid is used twice");
        if (!numbers.insert(voicing.number).second) return std::unexpected(where + ": the bank number is used twice");
        std::vector<InstrumentPreset> presets;
        for (std::size_t index = 0; index < voicing.presets.size(); ++index) {
            const auto& sound = voicing.presets[index];
            std::string at = where;
            at.append(", preset \"").append(sound.name).append("\"");
            if (!isUpperCaseUUID(sound.uid)) return std::unexpected(at + ": the uid is not upper-case uuid text");
            if (!uids.insert(sound.uid).second) return std::unexpected(at + ": the uid is used twice");
            std::map<BaseParameter, float> chosen;
            for (const auto& [key, value] : sound.values) {
                const auto parameter = parameterWithKey(key);
                if (!parameter) return std::unexpected(at + ": \"" + key + "\" names no host parameter");
                if (const auto fault = valueFault(*parameter, value, soundIDs))
                    return std::unexpected(at + ": the value of \"" + key + "\" " + *fault);
                if (!chosen.emplace(*parameter, value).second)
                    return std::unexpected(at + ": \"" + key + "\" is given twice");
            }
            InstrumentPreset preset(sound.name);
            // Replaces the constructor's fresh uid, as the version below replaces the running
            // build number, so the same table gives the same identities on each run.
            preset.uid = sound.uid;
            preset.originalUid = sound.uid;
            // Position and program number follow table order from 0: the third sound gets 2 for
            // both.
            preset.position = static_cast<std::int64_t>(index);
            preset.infoText = sound.infoText;
            preset.modWheelDestination = sound.modWheelDestination;
            preset.bankNumber = voicing.number;
            preset.programChangeNumber = static_cast<std::int64_t>(index);
            preset.presetCategory = sound.presetCategory;
            preset.version = factoryVersion;
            preset.seqTempo = sound.seqTempo;
            // Walking the catalogue rather than the table gives each preset the same parameters in
            // the same order, whatever the order of its values.
            for (const auto parameter : kBaseParameterAllCases) {
                if (!isInHostTree(parameter)) continue;
                const auto found = chosen.find(parameter);
                preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(
                    hostIdentifier(parameter), found == chosen.end() ? defaultValue(parameter) : found->second));
            }
            presets.push_back(std::move(preset));
        }
        banks.emplace_back(voicing.uuid, voicing.name, std::move(presets), voicing.number, false);
    }
    return banks;
}
