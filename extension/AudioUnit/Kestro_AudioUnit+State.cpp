// The unit's full state: saved from the live values and the current preset, restored through
// the preset road at once and the saved values half a second later.

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "extension/AudioUnit/KestroStateCheck.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <cstdio>

namespace {

void deboog(const std::string& message) {
    std::fputs(("deboog: " + message + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The current preset's name with its trailing asterisks replaced by one.
std::string starredName(std::string name) {
    while (!name.empty() && name.back() == '*') name.pop_back();
    return name + "*";
}

const PropertyListDictionary* dictionaryAt(const PropertyListDictionary& state, const char* key) {
    const auto found = state.find(key);
    return found == state.end() ? nullptr : found->second.dictionary();
}

} // namespace

std::optional<PropertyListDictionary> Kestro_AudioUnit::fullState() const {
    const auto& current = conductor_->currentPreset;
    const InstrumentPreset live(current ? starredName(current->name) : std::string(kSavedStatePresetName),
                                conductor_->allParameters(), "Primara Pixtorn", 0, 0, ModwheelDestination::layerMix,
                                120.0, current ? current->presetCategory : 0);
    PropertyListDictionary state;
    if (auto dictionary = live.dictionaryRepresentation()) {
        state[kAppStatePresetKey] = std::move(*dictionary);
        deboog("updating appStatePreset");
    }
    if (current)
        if (auto dictionary = current->dictionaryRepresentation()) {
            state[kLastLoadedPresetKey] = std::move(*dictionary);
            deboog("updating lastLoadedPreset");
        }
    return state;
}

void Kestro_AudioUnit::setFullState(const std::optional<PropertyListDictionary>& state) {
    if (!state) return;
    if (const auto problem = KestroStateCheck::problem(*state, conductor_->allParameters())) {
        VLLog("Error: refused a saved state, which is unchanged: " + KestroStateCheck::escapedControlCharacters(*problem));
        return;
    }
    const PropertyListDictionary* lastLoaded = state->empty() ? nullptr : dictionaryAt(*state, kLastLoadedPresetKey);
    if (lastLoaded) {
        const InstrumentPreset preset(*lastLoaded, false);
        deboog("got last loaded uuid " + preset.uid);
        KestroEngineScope scope(engine_);
        conductor_->loadPreset(preset);
    }
    const PropertyListDictionary* chosen = &*state;
    const char* line = "getting values from saved state in old style no key";
    if (const auto* app = state->empty() ? nullptr : dictionaryAt(*state, kAppStatePresetKey)) {
        chosen = app;
        line = "getting values from saved state in correct key";
    } else if (const auto* v1 = state->empty() ? nullptr : dictionaryAt(*state, kSavedStatePresetDictKey)) {
        chosen = v1;
        line = "getting values from saved state in v1.0 key";
    } else if (lastLoaded) {
        // Only the preset that was current: it is loaded, and defaults must not overwrite it.
        return;
    }
    const InstrumentPreset preset(*chosen, false);
    deboog(line);
    std::weak_ptr<AUAudioUnit> weak = weak_from_this();
    DispatchQueue::main()->asyncAfter(kRestoreDelaySeconds, [weak, preset] {
        if (auto unit = std::static_pointer_cast<Kestro_AudioUnit>(weak.lock())) unit->applyRestoredState(preset);
    });
}

void Kestro_AudioUnit::applyRestoredState(const InstrumentPreset& preset) {
    KestroEngineScope scope(engine_);
    conductor_->applyPresetParameters(preset);
    conductor_->postPresetLoaded(preset);
}
