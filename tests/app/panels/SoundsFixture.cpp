#include "SoundsFixture.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes the bundle into a folder of its own and points the bundle look-up at it, before
// any engine owner looks for its sounds.
struct Installed {
    fs::path root;
    Installed() {
        root = fs::temp_directory_path() / ("pixtorn-panel-sounds-" + std::to_string(::getpid()));
        const fs::path sounds = root / kAssetsBundleIdentifier / "Sounds";
        fs::create_directories(sounds / "Sampler Instruments");
        std::ofstream table(sounds / "Kestro-SFZDB.tsv");
        table << "id\tpath\tname\tcard\r\n";
        for (const auto& row : sounds_fixture::kRows)
            table << row.id << "\tsound" << row.id << ".sfz\t" << row.name << "\tKeys\r\n";
        setenv("VELORA_RESOURCE_DIR", root.c_str(), 1);
    }
    ~Installed() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

const Installed kInstalled;

} // namespace

std::vector<SFZDefinition> sounds_fixture::sounds() {
    const auto bundle = bundleFolder(kAssetsBundleIdentifier);
    auto collection = SFZCollectionFromDB::create(kAssetsBundleIdentifier,
                                                  (*bundle / "Sounds" / "Sampler Instruments").string(),
                                                  "Sounds/Kestro-SFZDB.tsv");
    return collection ? collection->sfzs() : std::vector<SFZDefinition>{};
}
