// Writes the assets bundle's factory banks: factory_banks <bundle folder>. Reads the sound
// ids from the bundle's sound database, checks the voicings against them and writes
// "PresetBanks/<name>.pixtorn.bank.json" for each bank, removing bank files it no longer
// makes.

#include "app/presets/BankFiles.hpp"
#include "app/presets/DBFileReader.hpp"
#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "tools/factory_banks/Voicings.hpp"

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// An empty optional means that the table could not be read, while an empty set means that it held
// no usable id.
std::optional<std::set<std::int64_t>> soundIDs(const fs::path& bundle) {
    const auto rows = DBFileReader::rows(bundle / "Sounds" / "Kestro-SFZDB.tsv");
    if (!rows) return std::nullopt;
    std::set<std::int64_t> ids;
    // Starts at 1 to pass over the header row. The id is the first column, and a row whose id is
    // not a whole number is left out.
    for (std::size_t i = 1; i < rows->size(); ++i) {
        if (const auto id = platform::decimalInteger((*rows)[i].front())) ids.insert(*id);
    }
    return ids;
}

}  // namespace

// Returns 2 for wrong usage, 1 for a failure and 0 when done. The banks are all built before the
// first file is written, so a voicing the builder refuses leaves the folder untouched.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: factory_banks <bundle folder>\n");
        return 2;
    }
    const fs::path bundle = argv[1];
    const auto ids = soundIDs(bundle);
    if (!ids) {
        std::fprintf(stderr, "factory_banks: no sound database in %s\n", bundle.c_str());
        return 1;
    }
    const auto banks = buildFactoryBanks(factorybanks::factoryVoicings(), *ids);
    if (!banks) {
        std::fprintf(stderr, "factory_banks: %s\n", banks.error().c_str());
        return 1;
    }
    const fs::path folder = bundle / "PresetBanks";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Built from the same `folder` as the directory entries below, so the paths compare equal.
    std::set<fs::path> written;
    for (const auto& bank : *banks) {
        const auto file = folder / fileNameFor(bank.name, ".pixtorn.bank.json");
        if (const auto saved = platform::writeFileAtomically(file, bank.jsonText()); !saved) {
            std::fprintf(stderr, "factory_banks: %s\n", saved.error().localizedDescription().c_str());
            return 1;
        }
        written.insert(file);
    }
    // Runs after all banks are saved, so a failed write removes nothing. Files with another ending
    // are kept, and a file that cannot be removed does not change the exit code.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().ends_with(".pixtorn.bank.json") && !written.contains(entry.path()))
            fs::remove(entry.path(), ec);
    }
    return 0;
}
