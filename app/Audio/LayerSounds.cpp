#include "app/Audio/LayerSounds.hpp"

#include "app/Audio/SFZInstrumentLoader.hpp"
#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <string>

int loadLayerSounds(DvxInstrument& instrument, std::int64_t layer1Sound, std::int64_t layer2Sound) {
    const auto bundle = bundleFolder(kAssetsBundleIdentifier);
    if (!bundle) {
        VLLog(std::string("Error: no assets bundle; the layers keep their sounds"));
        return 0;
    }
    const auto collection = SFZCollectionFromDB::create(
        kAssetsBundleIdentifier, (*bundle / "Sounds" / "Sampler Instruments").string(), "Sounds/Kestro-SFZDB.tsv");
    if (!collection) {
        VLLog(std::string("Error: the sound table cannot be read; the layers keep their sounds"));
        return 0;
    }
    int loaded = 0;
    const std::int64_t sounds[] = {layer1Sound, layer2Sound};
    for (int layer = 0; layer < 2; ++layer) {
        const auto sound = collection->firstSFZ(sounds[layer]);
        if (!sound) {
            VLLog(std::string("Error: the sound table holds no sound ") + std::to_string(sounds[layer]));
            continue;
        }
        auto& sampler = layer == 0 ? instrument.core->sampler1 : instrument.core->sampler2;
        const auto result = loadSFZAndFixBackslash(*sampler, sound->url);
        if (result.loaded.empty()) continue;
        (layer == 0 ? instrument.core->layer1SFZ : instrument.core->layer2SFZ) = *sound;
        ++loaded;
    }
    return loaded;
}
