// Writes the plug-in's LV2 description: lv2_bundle <assets folder> <bundle folder>. Reads the
// factory banks and the sound table of the "Kestro_Assets" bundle inside the assets folder and writes
// "manifest.ttl" and the plug-in's file into the bundle folder, each atomically.

#include "app/Audio/LayerSounds.hpp"
#include "app/presets/BankFiles.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "tools/lv2_bundle/BundleDescription.hpp"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool write(const fs::path& file, const std::string& text) {
    if (const auto saved = platform::writeFileAtomically(file, text); !saved) {
        std::fprintf(stderr, "lv2_bundle: %s\n", saved.error().localizedDescription().c_str());
        return false;
    }
    // Readable by everyone, as hosts of other users read installed bundles.
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, ec);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lv2_bundle <assets folder> <bundle folder>\n");
        return 2;
    }
    platform::setResourceDirectory(argv[1]);
    const auto banks = loadFactoryBanks();
    if (!banks) {
        std::fprintf(stderr, "lv2_bundle: no factory banks below %s\n", argv[1]);
        return 1;
    }
    std::vector<InstrumentPreset> presets;
    for (const auto& bank : *banks) presets.insert(presets.end(), bank.presets.begin(), bank.presets.end());
    std::vector<lv2bundle::Sound> sounds;
    if (const auto database = loadSoundDatabase())
        for (const auto& sound : database->sfzs()) sounds.push_back({sound.id, sound.name});
    if (sounds.empty()) {
        std::fprintf(stderr, "lv2_bundle: no sound table below %s\n", argv[1]);
        return 1;
    }
    const auto ports = lv2bundle::controlPorts(sounds);
    if (!ports) {
        std::fprintf(stderr, "lv2_bundle: %s\n", ports.error().c_str());
        return 1;
    }
    const fs::path bundle = argv[2];
    std::error_code ec;
    fs::create_directories(bundle, ec);
    if (!write(bundle / "manifest.ttl", lv2bundle::manifestText(presets))) return 1;
    if (!write(bundle / lv2identity::kPluginFileName, lv2bundle::pluginText(*ports, presets))) return 1;
    return 0;
}
