/*
 * Turns the settings object into JSON text and back. Reading starts from a default-built object
 * and overwrites a field just when its key holds a usable value, so a partial object still yields
 * complete settings. Writing puts the fields under the same keys the reader looks up. The two
 * lists are kept in step by hand: a key spelled differently in one of them raises no error, and
 * the field falls back to its default at the next load.
 */
#include "app/presets/AppSetting.hpp"

#include "app/presets/PresetJSON.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "platform/foundation/FloatText.hpp"

#include <cmath>

std::shared_ptr<AppSetting> AppSetting::fromJSONObject(const nlohmann::json& object) {
    using namespace lenientjson;
    auto settings = std::make_shared<AppSetting>();
    auto& s = *settings;
    // Copies a value over only if the reader returned one, cast to the field's own type: the real
    // read for pitchBendUpperSemitones is stored as a float. With "midiChannel": "3" the
    // whole-number reader yields nothing and the field stays 0.
    const auto take = [&](const char* key, auto& field, auto read) {
        if (auto value = read(object, key)) field = static_cast<std::decay_t<decltype(field)>>(*value);
    };
    // The qualified name is needed: inside this initialiser a bare text would mean the lambda
    // itself, not the function in lenientjson.
    const auto text = [](const nlohmann::json& o, const char* k) { return lenientjson::text(o, k); };
    const auto whole = [](const nlohmann::json& o, const char* k) { return lenientjson::integer(o, k); };
    const auto flag = [](const nlohmann::json& o, const char* k) { return lenientjson::boolean(o, k); };
    const auto number = [](const nlohmann::json& o, const char* k) { return lenientjson::real(o, k); };
    take("settingID", s.settingID, text);
    take("launches", s.launches, whole);
    take("numberOfTipsShown", s.numberOfTipsShown, whole);
    take("firstRun", s.firstRun, flag);
    take("firstRunAsAUv3", s.firstRunAsAUv3, flag);
    take("isHeroAnimation", s.isHeroAnimation, flag);
    take("bufferLengthRawValue", s.bufferLengthRawValue, whole);
    take("pitchBendUpperSemitones", s.pitchBendUpperSemitones, number);
    take("pitchBendLowerSemitones", s.pitchBendLowerSemitones, number);
    take("currentBankIndex", s.currentBankIndex, whole);
    take("currentPresetIndex", s.currentPresetIndex, whole);
    take("currentPresetUID", s.currentPresetUID, text);
    if (const auto* ids = member(object, "deletedPresetBankIDs"); ids && ids->is_array()) {
        // The IDs are taken all together or not at all, and gathered aside so that a bad entry
        // leaves the field alone: ["a", "b", "a"] gives two IDs, while ["a", 3] keeps the default
        // empty set.
        std::set<std::string> read;
        bool allText = true;
        for (const auto& id : *ids) {
            if (!id.is_string()) allText = false;
            else read.insert(id.get<std::string>());
        }
        if (allText) s.deletedPresetBankIDs = std::move(read);
    }
    take("isPreRelease", s.isPreRelease, flag);
    take("signedMailingList", s.signedMailingList, flag);
    take("backgroundAudioOn", s.backgroundAudioOn, flag);
    take("midiChannel", s.midiChannel, whole);
    take("omniMode", s.omniMode, flag);
    take("pushNotifications", s.pushNotifications, flag);
    take("userEmail", s.userEmail, text);
    take("velocitySetting", s.velocitySetting, whole);
    take("velocityTaper", s.velocityTaper, number);
    take("labelMode", s.labelMode, whole);
    take("octaveRange", s.octaveRange, whole);
    take("darkMode", s.darkMode, flag);
    take("velocity", s.velocity, whole);
    take("loadTempoWithPreset", s.loadTempoWithPreset, flag);
    if (const auto* ccs = member(object, "midiCCs"); ccs && ccs->is_array()) {
        // Entries are judged one by one here, unlike the IDs above: an element that forms no
        // definition is dropped and the rest keep their order.
        for (const auto& element : *ccs) {
            if (auto definition = MIDICCDefinition::fromJSONObject(element)) s.midiCCs.push_back(std::move(*definition));
        }
    }
    return settings;
}

namespace {

// Real is float or double, to match the field. NaN and the infinities have no JSON numeral, so the
// fallback is written in their place: an infinite velocityTaper gives 1.0 in the text, while the
// object in memory keeps its value.
template <class Real>
Real finiteOrDefault(Real value, Real fallback, const char* key) {
    if (std::isfinite(value)) return value;
    presetsDiagnostic(std::string("the setting ") + key + " holds " + platform::describeDouble(value) +
                      "; writing its default " + platform::describeDouble(fallback));
    return fallback;
}

}  // namespace

std::string AppSetting::jsonText() const {
    // Supplies the fallbacks for the three real fields, so their defaults are stated just once, in
    // the class.
    const AppSetting defaults;
    platform::JSONWriter w;
    const auto text = [&](const char* key, const std::string& value) { w.textMember(key, value); };
    const auto flag = [&](const char* key, bool value) { w.booleanMember(key, value); };
    const auto whole = [&](const char* key, std::int64_t value) { w.integerMember(key, value); };
    w.beginObject();
    text("settingID", settingID);
    flag("firstRun", firstRun);
    flag("isPreRelease", isPreRelease);
    flag("signedMailingList", signedMailingList);
    flag("backgroundAudioOn", backgroundAudioOn);
    whole("midiChannel", midiChannel);
    flag("omniMode", omniMode);
    flag("pushNotifications", pushNotifications);
    text("userEmail", userEmail);
    whole("bufferLengthRawValue", bufferLengthRawValue);
    w.key("pitchBendUpperSemitones");
    w.real32(finiteOrDefault(pitchBendUpperSemitones, defaults.pitchBendUpperSemitones, "pitchBendUpperSemitones"));
    w.key("pitchBendLowerSemitones");
    w.real32(finiteOrDefault(pitchBendLowerSemitones, defaults.pitchBendLowerSemitones, "pitchBendLowerSemitones"));
    whole("velocitySetting", velocitySetting);
    w.key("velocityTaper");
    w.real64(finiteOrDefault(velocityTaper, defaults.velocityTaper, "velocityTaper"));
    whole("launches", launches);
    flag("loadTempoWithPreset", loadTempoWithPreset);
    whole("numberOfTipsShown", numberOfTipsShown);
    w.key("deletedPresetBankIDs");
    w.beginArray();
    // A std::set iterates in sorted order, so equal sets give the same text.
    for (const auto& id : deletedPresetBankIDs) w.string(id);
    w.endArray();
    flag("isHeroAnimation", isHeroAnimation);
    whole("labelMode", labelMode);
    whole("octaveRange", octaveRange);
    flag("darkMode", darkMode);
    whole("velocity", velocity);
    whole("currentBankIndex", currentBankIndex);
    whole("currentPresetIndex", currentPresetIndex);
    text("currentPresetUID", currentPresetUID);
    flag("firstRunAsAUv3", firstRunAsAUv3);
    w.key("midiCCs");
    w.beginArray();
    for (const auto& definition : midiCCs) definition.write(w);
    w.endArray();
    w.endObject();
    return w.take();
}
