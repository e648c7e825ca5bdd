/*
 * Creates presets and converts them between fields, JSON text and property-list dictionaries.
 * PresetJSON does the field work in both directions, so the dictionary forms are reached through
 * JSON rather than by a mapping of their own. Reading a dictionary is lenient, while decodeJSON is
 * strict and logs why it refused. Copying a preset runs through the same round trip: write, parse,
 * convert, read.
 */
#include "app/presets/InstrumentPreset.hpp"

#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/PresetJSON.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONValues.hpp"

std::string runningBuildNumber() {
    if (const auto info = Bundle::main().infoDictionary()) {
        if (const auto found = info->find("CFBundleVersion"); found != info->end()) {
            if (const auto* text = found->second.string()) return *text;
        }
    }
    return "unknown version";
}

// originalUid can copy uid because uid is declared earlier and so is initialised first; with the
// declarations swapped it would read a string not yet constructed.
InstrumentPreset::InstrumentPreset(std::string name)
    : uid(VLNewUUIDString()),
      name(std::move(name)),
      infoText("Primara Pixtorn"),
      version(runningBuildNumber()),
      originalUid(uid) {}

InstrumentPreset::InstrumentPreset(std::string name, const std::vector<std::shared_ptr<InstrumentParameter>>& parameters,
                                   std::string infoText, std::int64_t bankNumber, std::int64_t programChangeNumber,
                                   ModwheelDestination modWheelDestination, double seqTempo,
                                   std::int64_t presetCategory)
    : InstrumentPreset(std::move(name)) {
    // The delegated constructor has already set defaults, which are overwritten here; this-> is
    // needed because the arguments hide the members.
    this->infoText = std::move(infoText);
    this->bankNumber = bankNumber;
    this->programChangeNumber = programChangeNumber;
    this->modWheelDestination = modWheelDestination;
    this->seqTempo = seqTempo;
    this->presetCategory = presetCategory;
    parameterValues.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        // The value is read now and stored in a constant pair, so later changes to the live
        // parameter do not reach the preset.
        parameterValues.push_back(std::make_shared<const ParameterValuePair>(parameter->identifier(), parameter->param->value()));
    }
}

InstrumentPreset::InstrumentPreset(const PropertyListDictionary& dictionary, bool newUID)
    : InstrumentPreset(PresetJSON::read(platform::jsonFromPropertyList(PropertyListValue(dictionary)), newUID)) {}

std::string InstrumentPreset::jsonText() const {
    platform::JSONWriter writer;
    PresetJSON::write(writer, *this);
    return writer.take();
}

std::optional<InstrumentPreset> InstrumentPreset::decodeJSON(std::string_view text) {
    const auto parsed = platform::parseJSON(text);
    if (!parsed) {
        presetsDiagnostic("a preset does not decode: the text is not JSON");
        return std::nullopt;
    }
    std::string why;
    auto preset = PresetJSON::decode(*parsed, why);
    if (!preset) presetsDiagnostic("a preset does not decode: " + why);
    return preset;
}

std::optional<PropertyListDictionary> InstrumentPreset::dictionaryRepresentation() const {
    const auto parsed = platform::parseJSON(jsonText());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto value = platform::propertyListFromJSON(*parsed);
    if (!value || !value->dictionary()) return std::nullopt;
    return *value->dictionary();
}

InstrumentPreset InstrumentPreset::copyWithNewUID() const {
    const auto dictionary = dictionaryRepresentation();
    // If the round trip fails, the empty dictionary makes the reader return a preset of defaults;
    // true asks for a fresh uid in either case.
    return InstrumentPreset(dictionary.value_or(PropertyListDictionary{}), true);
}
