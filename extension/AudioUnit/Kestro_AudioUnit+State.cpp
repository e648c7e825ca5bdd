// The unit's full state: saved from the live values and the current preset, restored through
// the preset road at once and the saved values half a second later.

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "extension/AudioUnit/KestroStateCheck.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <bit>
#include <cstdio>

namespace {

void deboog(const std::string& message) {
    std::fputs(("deboog: " + message + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The current preset's name with its trailing asterisks replaced by one.
std::string starredName(std::string name) {
    while (!name.empty() && name.back() == '*') name.pop_back();
    // "Lead**" becomes "Lead*" and an empty name becomes "*", so saving again and again does not
    // pile up asterisks.
    return name + "*";
}

// The result points into `state` and is valid only while that dictionary lives unchanged; a
// missing key gives null.
const PropertyListDictionary* dictionaryAt(const PropertyListDictionary& state, const char* key) {
    const auto found = state.find(key);
    return found == state.end() ? nullptr : found->second.dictionary();
}

std::optional<BaseParameter> parameterWithHostIdentifier(const std::string& identifier) {
    for (const BaseParameter parameter : kBaseParameterAllCases)
        if (hostIdentifier(parameter) == identifier) return parameter;
    return std::nullopt;
}

// The preset with every value of a known parameter in the form a restore accepts: a value that
// is not finite becomes the parameter's default.
InstrumentPreset acceptableToRestore(InstrumentPreset preset) {
    // `preset` is a copy, and its pairs are shared and constant, so a changed value gets a new
    // pair in this copy and the caller's preset keeps its own.
    for (auto& pair : preset.parameterValues) {
        if (!pair) continue;
        const auto parameter = parameterWithHostIdentifier(pair->identifier);
        if (!parameter) continue;
        const float accepted = KestroStateCheck::acceptedValue(*parameter, pair->value).value_or(defaultValue(*parameter));
        // Compares bits, not numbers: 0.0 and -0.0 are equal as floats yet count as different
        // here. A pair already in accepted form is kept as it is.
        if (std::bit_cast<std::uint32_t>(accepted) != std::bit_cast<std::uint32_t>(pair->value))
            pair = std::make_shared<const ParameterValuePair>(pair->identifier, accepted);
    }
    return preset;
}

} // namespace

std::optional<PropertyListDictionary> Kestro_AudioUnit::fullState() const {
    const auto& current = conductor_->currentPreset;
    // Both saved presets go through acceptableToRestore, so a value that is out of range at saving
    // time does not make restoreFullState refuse the state later.
    const InstrumentPreset live = acceptableToRestore(
        InstrumentPreset(current ? starredName(current->name) : std::string(kSavedStatePresetName),
                         conductor_->allParameters(), "Primara Pixtorn", 0, 0, ModwheelDestination::layerMix, 120.0,
                         current ? current->presetCategory : 0));
    PropertyListDictionary state;
    if (auto dictionary = live.dictionaryRepresentation()) {
        state[kAppStatePresetKey] = std::move(*dictionary);
        deboog("updating appStatePreset");
    }
    // Without a current preset this key is left out, and a later restore then has only the live
    // values to apply.
    if (current)
        if (auto dictionary = acceptableToRestore(*current).dictionaryRepresentation()) {
            state[kLastLoadedPresetKey] = std::move(*dictionary);
            deboog("updating lastLoadedPreset");
        }
    return state;
}

void Kestro_AudioUnit::setFullState(const std::optional<PropertyListDictionary>& state) {
    if (state) (void)restoreFullState(*state);
}

// Works in two halves: the last loaded preset is loaded now, and the chosen values follow from the
// main queue. True therefore means the state was accepted, not that its values are already in
// force.
bool Kestro_AudioUnit::restoreFullState(const PropertyListDictionary& state) {
    // The whole state is checked before the first change, so a bad value under one key cannot
    // leave the other key half restored.
    if (const auto problem = KestroStateCheck::problem(state, conductor_->allParameters())) {
        VLLog("Error: refused a saved state, which is unchanged: " + KestroStateCheck::escapedControlCharacters(*problem));
        return false;
    }
    const PropertyListDictionary* lastLoaded = state.empty() ? nullptr : dictionaryAt(state, kLastLoadedPresetKey);
    if (lastLoaded) {
        const InstrumentPreset preset(*lastLoaded, false);
        deboog("got last loaded uuid " + preset.uid);
        KestroEngineScope scope(engine_);
        conductor_->loadPreset(preset);
    }
    // The newest layout wins: the app key, then the v1.0 key. With neither key and no last loaded
    // preset, the state itself is read as the preset's dictionary, and an empty state ends up here
    // too.
    const PropertyListDictionary* chosen = &state;
    const char* line = "getting values from saved state in old style no key";
    if (const auto* app = state.empty() ? nullptr : dictionaryAt(state, kAppStatePresetKey)) {
        chosen = app;
        line = "getting values from saved state in correct key";
    } else if (const auto* v1 = state.empty() ? nullptr : dictionaryAt(state, kSavedStatePresetDictKey)) {
        chosen = v1;
        line = "getting values from saved state in v1.0 key";
    } else if (lastLoaded) {
        // Only the preset that was current: it is loaded, and defaults must not overwrite it.
        return true;
    }
    // Built before returning, since `chosen` points into the caller's state; the delayed block
    // carries its own copy of the preset.
    const InstrumentPreset preset(*chosen, false);
    deboog(line);
    // A weak pointer keeps the pending restore from prolonging the unit's life: if the unit goes
    // within the half second, nothing is applied.
    std::weak_ptr<AUAudioUnit> weak = weak_from_this();
    DispatchQueue::main()->asyncAfter(kRestoreDelaySeconds, [weak, preset] {
        if (auto unit = std::static_pointer_cast<Kestro_AudioUnit>(weak.lock())) unit->applyRestoredState(preset);
    });
    return true;
}

void Kestro_AudioUnit::applyRestoredState(const InstrumentPreset& preset) {
    // The scope opened in restoreFullState has long ended when the main queue runs this, so it
    // needs one of its own.
    KestroEngineScope scope(engine_);
    conductor_->applyPresetParameters(preset);
    // Posted after the values are applied, so that whoever hears of the preset finds them in
    // place.
    conductor_->postPresetLoaded(preset);
}
