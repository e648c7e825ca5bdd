/*
 * Finds sounds by number in the bundle's table and loads them into the layers' samplers. Each load
 * goes from table entry to sampler to the layer's sound record, and a failure at one step returns
 * before the next, so the record names only a sound that loaded.
 */
#include "app/Audio/LayerSounds.hpp"

#include "app/Audio/SFZInstrumentLoader.hpp"
#include "app/presets/AssetsBundle.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <string>

std::shared_ptr<SFZCollectionFromDB> loadSoundDatabase() {
    const auto bundle = bundleFolder(kAssetsBundleIdentifier);
    if (!bundle) {
        VLLog(std::string("Error: no assets bundle; the layers keep their sounds"));
        return nullptr;
    }
    auto collection = SFZCollectionFromDB::create(
        kAssetsBundleIdentifier, (*bundle / "Sounds" / "Sampler Instruments").string(), "Sounds/Kestro-SFZDB.tsv");
    if (!collection) VLLog(std::string("Error: the sound table cannot be read; the layers keep their sounds"));
    return collection;
}

bool loadLayerSound(DvxInstrument& instrument, int layer, std::int64_t soundNumber, const SFZCollection& database) {
    const auto sound = database.firstSFZ(soundNumber);
    if (!sound) {
        VLLog(std::string("Error: the sound table holds no sound ") + std::to_string(soundNumber));
        return false;
    }
    auto& sampler = layer == 1 ? instrument.core->sampler1 : instrument.core->sampler2;
    // One loaded sample is enough to count as success, so a sound with some samples missing is
    // still accepted.
    const auto result = loadSFZAndFixBackslash(*sampler, sound->url);
    if (result.loaded.empty()) {
        VLLog(std::string("Error: no sample of sound ") + std::to_string(soundNumber) + " (" +
              sound->url.filename().string() + ") loaded; layer " + std::to_string(layer) + " keeps its sound");
        return false;
    }
    (layer == 1 ? instrument.core->layer1SFZ : instrument.core->layer2SFZ) = *sound;
    return true;
}

// Opens the table anew on each call; to load several sounds, open it once and use the overload
// above.
bool loadLayerSound(DvxInstrument& instrument, int layer, std::int64_t soundNumber) {
    const auto database = loadSoundDatabase();
    return database && loadLayerSound(instrument, layer, soundNumber, *database);
}

int loadLayerSounds(DvxInstrument& instrument, std::int64_t layer1Sound, std::int64_t layer2Sound) {
    const auto database = loadSoundDatabase();
    if (!database) return 0;
    int loaded = 0;
    // The layers load independently: if layer 1 fails, layer 2 is still tried, and the result is
    // 1.
    if (loadLayerSound(instrument, 1, layer1Sound, *database)) ++loaded;
    if (loadLayerSound(instrument, 2, layer2Sound, *database)) ++loaded;
    return loaded;
}
