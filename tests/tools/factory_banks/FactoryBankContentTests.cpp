/*
 * Checks the generated factory banks twice: as raw JSON, and as the program loads them on a first
 * start. The first test reads the bank files directly and compares their keys, identities and
 * values with the program's own parameter list and the sound table. The second points the program
 * at the same bundle from an empty private home and looks at what the presets manager made of it.
 * Both take their expectations from the bundle in the build tree, so that has to be generated
 * beforehand.
 */
#include "app/Audio/BaseParameter.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/DBFileReader.hpp"
#include "framework/Common/Internals/VLUUIDString.hpp"
#include "app/presets/PresetsManager.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// VELORA_BINARY_DIR has to be set, since a path cannot be built from a null pointer.
fs::path generatedBundle() { return fs::path(std::getenv("VELORA_BINARY_DIR")) / "assets" / "Kestro_Assets"; }

// The directory is walked in no particular order, so callers must not rely on the position of a
// bank. Malformed JSON throws and fails the test.
std::vector<json> generatedBanks() {
    std::vector<json> banks;
    for (const auto& entry : fs::directory_iterator(generatedBundle() / "PresetBanks")) {
        EXPECT_TRUE(entry.path().filename().string().ends_with(".pixtorn.bank.json")) << entry.path();
        std::ifstream in(entry.path());
        banks.push_back(json::parse(in));
    }
    return banks;
}

// Row 0 is skipped as the heading and the first column is read as the ID. An unreadable table
// gives an empty set, which the caller has to check for.
std::set<std::int64_t> soundIDs() {
    std::set<std::int64_t> ids;
    const auto rows = DBFileReader::rows(generatedBundle() / "Sounds" / "Kestro-SFZDB.tsv");
    for (std::size_t i = 1; rows && i < rows->size(); ++i) ids.insert(std::stoll((*rows)[i][0]));
    return ids;
}

}  // namespace

TEST(FactoryBankContent, EveryBankAndPresetHasTheFullFormAndDistinctIdentities) {
    const auto banks = generatedBanks();
    ASSERT_GE(banks.size(), 2u);
    const std::set<std::string> bankKeys = {"uuid", "name", "presets", "midiBankChangeNumber", "canDelete"};
    const std::set<std::string> presetKeys = {"uid", "name", "position", "infoText", "modWheelDestination", "isUser",
                                              "category", "bankNumber", "programChangeNumber", "presetCategory",
                                              "version", "originalUid", "parameterValues", "seqTempo"};
    // These sets live outside the bank loop, so an identity used again in another bank is caught
    // as well as one repeated within a bank.
    std::set<std::string> uuids, uids, hostIdentifiers;
    std::set<int> numbers;
    for (const auto parameter : kBaseParameterAllCases)
        if (isInHostTree(parameter)) hostIdentifiers.insert(hostIdentifier(parameter));
    const auto ids = soundIDs();
    ASSERT_FALSE(ids.empty());
    std::set<float> layerModes;
    for (const auto& bank : banks) {
        std::set<std::string> keys;
        for (const auto& [key, value] : bank.items()) keys.insert(key);
        // Comparing whole sets reports a missing key as well as an unexpected one.
        EXPECT_EQ(keys, bankKeys);
        // The text must already be in canonical form: converting it may not change it.
        EXPECT_EQ(VLCanonicalUUIDString(bank["uuid"].get<std::string>()), bank["uuid"].get<std::string>());
        EXPECT_TRUE(uuids.insert(bank["uuid"]).second);
        EXPECT_TRUE(numbers.insert(bank["midiBankChangeNumber"].get<int>()).second);
        EXPECT_GE(bank["presets"].size(), 4u);
        std::string why;
        // The program's own decoder must accept the bank too, and `why` carries its reason when it
        // does not.
        EXPECT_TRUE(PresetBank::decodeJSON(bank.dump(), why)) << why;
        for (const auto& preset : bank["presets"]) {
            keys.clear();
            for (const auto& [key, value] : preset.items()) keys.insert(key);
            EXPECT_EQ(keys, presetKeys) << preset["name"];
            EXPECT_TRUE(uids.insert(preset["uid"]).second) << preset["name"];
            std::set<std::string> seen;
            for (const auto& pair : preset["parameterValues"]) {
                const auto identifier = pair["identifier"].get<std::string>();
                const auto value = pair["value"].get<double>();
                EXPECT_TRUE(hostIdentifiers.contains(identifier)) << identifier;
                seen.insert(identifier);
                // A layer's sound is stored as an ID from the sound table, so it is looked up
                // there and not held to the range 0 to 1.
                if (identifier == "pixtornlayer1Sound" || identifier == "pixtornlayer2Sound") {
                    EXPECT_TRUE(ids.contains(static_cast<std::int64_t>(value))) << preset["name"] << " " << value;
                } else if (identifier.find("Dest") == std::string::npos && identifier != "pixtornlfo2Mode") {
                    EXPECT_GE(value, 0.0) << identifier;
                    EXPECT_LE(value, 1.0) << identifier;
                }
                if (identifier == "pixtornlayer1OscMode" || identifier == "pixtornlayer2OscMode")
                    layerModes.insert(static_cast<float>(value));
            }
            // Every preset must give a value for each parameter of the host tree and for no other.
            EXPECT_EQ(seen, hostIdentifiers) << preset["name"];
        }
    }
    // The modes are gathered over both layers of all presets, so the banks together must use 0 and
    // 1, and no other value.
    EXPECT_EQ(layerModes, (std::set<float>{0.0f, 1.0f}));
}

TEST(FactoryBankContent, AFirstStartAsANewUserLoadsTheFactoryBanks) {
    testkit::PrivateHome home;
    // The variable names the folder that holds the bundle, hence the parent path.
    home.setVariable("VELORA_RESOURCE_DIR", generatedBundle().parent_path().string());
    const auto manager = PresetsManager::create({});
    const auto banks = manager->banksInBankOrder();
    EXPECT_EQ(banks.size(), generatedBanks().size());
    for (std::size_t i = 0; i < banks.size(); ++i) {
        // In bank order the numbers must run 0, 1, 2 without a gap, which is stricter than the
        // distinctness checked above.
        EXPECT_EQ(banks[i].midiBankChangeNumber, i);
        // Loading must also have left a file for each bank in the shared container of the private
        // home.
        EXPECT_TRUE(fs::exists(fs::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath(banks[i].name)));
    }
    EXPECT_EQ(manager->favoritesBank().presets.size(), 0u);
    EXPECT_EQ(manager->banksLoaded.size(), banks.size() + 1);
}
