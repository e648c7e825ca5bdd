#include "SoundsFixture.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"

#include "platform/foundation/FileDirectories.hpp"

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
        // The program's own resources (the controls' film strips) stay visible beside the bundle.
        std::error_code ec;
        const fs::path own = fs::read_symlink("/proc/self/exe", ec).parent_path() / "Resources";
        for (const auto& entry : fs::directory_iterator(own, ec))
            fs::copy(entry.path(), root / entry.path().filename(), fs::copy_options::recursive, ec);
        platform::setResourceDirectory(root);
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
