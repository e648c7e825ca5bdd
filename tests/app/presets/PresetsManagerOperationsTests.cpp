/*
 * Runs the presets manager against real files: factory banks are written into a bundle folder, a
 * manager is started, and its operations are checked both in memory and in the saved bank files.
 * Calling start again on the same folders plays the part of an app restart, which shows what was
 * really saved. A delegate with settings in memory carries the ids of deleted banks from one start
 * to the next. Operations on banks work by value, so a test takes a copy, changes it and hands it
 * back.
 */
#include "BundleFixture.hpp"
#include "app/presets/AppSetting.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsManager.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Written in upper case, the form bank uuids take after reading, so they can be compared directly
// with loaded banks and with the set of deleted ids.
constexpr const char* kFactoryA = "0A000000-0000-4000-8000-00000000000A";
constexpr const char* kFactoryB = "0B000000-0000-4000-8000-00000000000B";
constexpr const char* kFactoryC = "0C000000-0000-4000-8000-00000000000C";

// Hands out one settings object for its whole life, so a test can read the deleted bank ids
// recorded there and pass them to the next start. Saving is counted and writes nothing.
class RecordingDelegate : public PresetManagerDelegate {
public:
    std::shared_ptr<AppSetting> appSettings() override { return settings; }
    void updateAndSaveAppSettings() override { ++saves; }
    std::shared_ptr<AppSetting> settings = std::make_shared<AppSetting>();
    int saves = 0;
};

// GoogleTest builds a new fixture for each test, so the home member is made anew too. Within a
// test the folders stay, which is what lets a second start find the files of the first.
class PresetsManagerTest : public BundleFixture {
protected:
    // Preset uids are made from the bank and preset names, as in "Factory A-Pad", so writing the
    // same bank again gives the same uids. Preset names within one bank must therefore differ.
    void writeFactoryBank(const std::string& file, const char* uuid, const std::string& name, int number,
                          const std::vector<std::string>& presets) {
        json bank = {{"uuid", uuid}, {"name", name}, {"canDelete", false}, {"midiBankChangeNumber", number}};
        bank["presets"] = json::array();
        for (const auto& preset : presets)
            bank["presets"].push_back({{"uid", name + "-" + preset}, {"name", preset}, {"seqTempo", 120}});
        writeInBundle("PresetBanks/" + file + ".pixtorn.bank.json", bank.dump());
    }

    void writeTwoFactoryBanks() {
        writeFactoryBank("a", kFactoryA, "Factory A", 0, {"Pad", "Lead"});
        writeFactoryBank("b", kFactoryB, "Factory B", 1, {"Bass"});
    }

    // The set holds the uuids of factory banks that the user deleted and that must not be added
    // again.
    std::shared_ptr<PresetsManager> start(const std::set<std::string>& deleted = {}) {
        return PresetsManager::create(deleted);
    }

    // Gives "name#number", or "name#-" for a bank without a number, so one comparison covers order
    // and numbering together.
    static std::vector<std::string> namesInBankOrder(const PresetsManager& manager) {
        std::vector<std::string> names;
        for (const auto& bank : manager.banksInBankOrder())
            names.push_back(bank.name + "#" + (bank.midiBankChangeNumber ? std::to_string(*bank.midiBankChangeNumber) : "-"));
        return names;
    }

    fs::path bankFile(const std::string& name) const {
        return fs::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath(name);
    }

    // Reads the saved file with the strict reader and bypasses the manager, so it shows what is on
    // disk and not what is in memory.
    PresetBank bankOnDisk(const std::string& name) const {
        std::ifstream in(bankFile(name), std::ios::binary);
        std::string why;
        auto bank = PresetBank::decodeJSON(std::string(std::istreambuf_iterator<char>(in), {}), why);
        EXPECT_TRUE(bank) << name << ": " << why;
        // A missing or broken file has already failed the check above; the empty bank lets the
        // test run on instead of dereferencing nothing.
        return bank.value_or(PresetBank(std::nullopt, "", {}, std::nullopt, false));
    }

    // Returns a reference into the manager's own list, to the first match in load order. A test
    // that needs the preset after changing the banks takes a copy, since the change can move or
    // overwrite the original.
    static const InstrumentPreset& presetNamed(const PresetsManager& manager, const std::string& name) {
        static InstrumentPreset none("none");
        for (const auto& bank : manager.banksLoaded)
            for (const auto& preset : bank.presets)
                if (preset.name == name) return preset;
        ADD_FAILURE() << "no preset " << name;
        return none;
    }

    testkit::PrivateHome home;
};

}  // namespace

TEST_F(PresetsManagerTest, AFirstStartWritesTheFactoryBanksAndAnEmptyFavoritesBank) {
    writeTwoFactoryBanks();
    const auto manager = start();
    // Favorites is saved and loaded but left out of the bank order, and it has no number.
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory A#0", "Factory B#1"}));
    EXPECT_EQ(bankOnDisk("Factory A").midiBankChangeNumber, 0);
    EXPECT_EQ(bankOnDisk("Factory B").presets.size(), 1u);
    const auto favorites = bankOnDisk("Favorites");
    EXPECT_TRUE(favorites.presets.empty());
    EXPECT_FALSE(favorites.midiBankChangeNumber);
    EXPECT_EQ(manager->favoritesBank().uuid, favorites.uuid);

    // A restart reads the same banks back.
    const auto again = start();
    EXPECT_EQ(namesInBankOrder(*again), namesInBankOrder(*manager));
    EXPECT_EQ(again->favoritesBank().uuid, favorites.uuid);
    // Pad, Lead and Bass make three presets. The three loaded banks are the two factory ones and
    // Favorites.
    EXPECT_EQ(again->allPresets().size(), 3u);
    EXPECT_EQ(again->banksLoaded.size(), 3u);
}

TEST_F(PresetsManagerTest, AFactoryBankAddedLaterTakesItsNumberAndTheOthersMoveUp) {
    writeTwoFactoryBanks();
    // This manager is dropped at once; the call serves to leave the first two banks saved on disk.
    start();
    // Asks for number 1, which the saved Factory B already has. B stays at 1 and the newcomer ends
    // up with 2, in memory and in its file.
    writeFactoryBank("c", kFactoryC, "Factory C", 1, {"Keys"});
    const auto manager = start();
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory A#0", "Factory B#1", "Factory C#2"}));
    EXPECT_EQ(bankOnDisk("Factory C").midiBankChangeNumber, 2);
}

TEST_F(PresetsManagerTest, RenamedOrShadowedFactoryBanksStayOutAndDeletedOnesDoNotComeBack) {
    writeTwoFactoryBanks();
    auto manager = start();
    // The rename changes the name and file but not the identity, so the next start does not add
    // Factory A again beside "My A".
    ASSERT_TRUE(manager->renameBank(manager->bank("Factory A"), "My A"));
    EXPECT_FALSE(fs::exists(bankFile("Factory A")));
    // newBank just builds a bank with a free name. It is never added here, so the next start does
    // not list it.
    auto user = manager->newBank("Factory B", false);
    EXPECT_EQ(user.name, "Factory B 1");
    manager = start();
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"My A#0", "Factory B#1"}));

    auto delegate = std::make_shared<RecordingDelegate>();
    // Has to be set before the deletion, because the deleted id is recorded in the delegate's
    // settings.
    manager->setDelegate(delegate);
    manager->deleteBank(manager->bank("Factory B"));
    EXPECT_TRUE(delegate->settings->deletedPresetBankIDs.contains(kFactoryB));
    EXPECT_EQ(delegate->saves, 1);
    // The bundle still contains Factory B; the id in this set is what keeps it out.
    manager = start(delegate->settings->deletedPresetBankIDs);
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"My A#0"}));
}

TEST_F(PresetsManagerTest, WithoutAnAssetsBundleTheSavedBanksAreLoadedAndNumbered) {
    writeTwoFactoryBanks();
    start();
    // Takes the factory files away, leaving the saved banks as the sole source of names and
    // numbers.
    fs::remove_all(bundle);
    const auto manager = start();
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory A#0", "Factory B#1"}));
}

TEST_F(PresetsManagerTest, AFolderWithNothingDecodableIsAFirstStartAndKeepsTheBrokenFileAside) {
    writeTwoFactoryBanks();
    // No start has run yet, and an output stream does not create missing folders.
    fs::create_directories(bankFile("Factory A").parent_path());
    std::ofstream(bankFile("Factory A")) << "{ broken";
    const auto manager = start();
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory A#0", "Factory B#1"}));
    // The unreadable file is moved here with its content unchanged, so the fresh Factory A can
    // take its place without losing the user's data.
    const auto aside = fs::path(*FileConstants::sharedContainerPath()) / "Undecodable";
    ASSERT_TRUE(fs::is_directory(aside));
    // Takes whichever entry comes first. Directory order is unspecified, so this relies on one
    // file being set aside.
    std::ifstream kept((*fs::directory_iterator(aside)).path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{ broken");
}

TEST_F(PresetsManagerTest, NewBanksAreNumberedByTheCountOfLoadedBanks) {
    // The index fills the eighth digit of the uuid's first group, so it must stay a single digit.
    for (int i = 0; i < 5; ++i)
        writeFactoryBank(std::to_string(i), ("0D00000" + std::to_string(i) + "-0000-4000-8000-000000000000").c_str(),
                         "Bank " + std::to_string(i), i, {});
    auto manager = start();
    // Five factory banks and Favorites.
    ASSERT_EQ(manager->banksLoaded.size(), 6u);
    const auto user = manager->newBank("User Bank", true);
    ASSERT_EQ(user.presets.size(), 1u);
    EXPECT_EQ(user.presets[0].name, "User Bank Init Preset");
    // The number differs by stage: newBank gives 5, adding the bank saves it as 6, the count of
    // banks loaded before it including Favorites, and the next start closes the gap and makes it 5
    // again.
    EXPECT_EQ(user.midiBankChangeNumber, 5);
    manager->addBank(user, true);
    EXPECT_EQ(bankOnDisk("User Bank").midiBankChangeNumber, 6);
    manager = start();
    EXPECT_EQ(manager->bank("User Bank").midiBankChangeNumber, 5);
}

TEST_F(PresetsManagerTest, PresetNamesAreMadeUniqueAndFavoritesKeepTheirCopy) {
    writeFactoryBank("a", kFactoryA, "Factory A", 0, {"Pad", "Pad 3", "Pad 4"});
    const auto manager = start();
    // A copy, since renaming changes the stored preset while this one is still needed.
    const auto pad = presetNamed(*manager, "Pad");
    EXPECT_TRUE(manager->toggleFavorite(pad));
    // The preset's own current name counts as taken, so renaming "Pad" to "Pad" gives "Pad 1". In
    // the same way "Pad 3" skips the taken 4 and becomes "Pad 5".
    EXPECT_EQ(manager->renamePreset(pad, "Pad"), "Pad 1");
    EXPECT_EQ(manager->renamePreset(presetNamed(*manager, "Pad 3"), "Pad 3"), "Pad 5");
    EXPECT_EQ(bankOnDisk("Factory A").presets[0].name, "Pad 1");
    // Favorites holds its own copy of the preset, and the rename does not reach it.
    EXPECT_EQ(bankOnDisk("Favorites").presets[0].name, "Pad");
    EXPECT_EQ(manager->uniqueBankName("Favorites"), "Favorites 1");
    // No bank is called "All" or "Alphabetical", but the generated collections use these names, so
    // they count as taken.
    EXPECT_EQ(manager->uniqueBankName("All"), "All 1");
    EXPECT_EQ(manager->uniqueBankName("Alphabetical"), "Alphabetical 1");
    // A preset that is in no bank cannot be renamed, and the result is empty.
    EXPECT_FALSE(manager->renamePreset(InstrumentPreset("Elsewhere"), "X"));
}

TEST_F(PresetsManagerTest, FavoritesToggleAndTheirPresetsHaveNoMIDINumbers) {
    writeTwoFactoryBanks();
    const auto manager = start();
    const auto bass = presetNamed(*manager, "Bass");
    // Bass is the first preset of the bank numbered 1, so its program is 0 and its bank 1.
    // Programs count from zero.
    EXPECT_EQ(manager->programChangeNumber(bass), 0);
    EXPECT_EQ(manager->bankChangeNumber(bass.uid), 1);
    // The return value tells the new state: true when the preset was added to Favorites, false
    // when it was taken out.
    EXPECT_TRUE(manager->toggleFavorite(bass));
    EXPECT_EQ(bankOnDisk("Favorites").presets.size(), 1u);
    EXPECT_FALSE(manager->toggleFavorite(bass));
    EXPECT_TRUE(bankOnDisk("Favorites").presets.empty());

    EXPECT_TRUE(manager->toggleFavorite(bass));
    // Removes the preset from its own bank and from Favorites in one call.
    manager->removePreset(bass);
    EXPECT_TRUE(bankOnDisk("Favorites").presets.empty());
    EXPECT_TRUE(bankOnDisk("Factory B").presets.empty());
    auto favorites = manager->favoritesBank();
    // Favorites was emptied above, so this preset is at index 0. It lives in no numbered bank,
    // hence neither a bank nor a program number exists for it.
    favorites.presets.push_back(InstrumentPreset("Only Here"));
    manager->updateBankInMemory(favorites);
    EXPECT_FALSE(manager->bankChangeNumber(favorites.presets[0].uid));
    EXPECT_FALSE(manager->programChangeNumber(favorites.presets[0]));
}

TEST_F(PresetsManagerTest, DeletingABankCleansFavoritesAndRenumbers) {
    writeFactoryBank("a", kFactoryA, "Factory A", 0, {"Pad"});
    writeFactoryBank("b", kFactoryB, "Factory B", 1, {"Bass"});
    writeFactoryBank("c", kFactoryC, "Factory C", 2, {"Keys"});
    const auto manager = start();
    // Both favourites come from different banks, so deleting Factory B must take out Bass and
    // leave Keys.
    manager->toggleFavorite(presetNamed(*manager, "Bass"));
    manager->toggleFavorite(presetNamed(*manager, "Keys"));
    manager->deleteBank(manager->bank("Factory B"));
    EXPECT_FALSE(fs::exists(bankFile("Factory B")));
    EXPECT_EQ(bankOnDisk("Favorites").presets.size(), 1u);
    // Factory C moves from 2 to 1 to close the gap, and its file is rewritten to match.
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory A#0", "Factory C#1"}));
    EXPECT_EQ(bankOnDisk("Factory C").midiBankChangeNumber, 1);
}

// The last argument of updatePreset decides whether the copy in Favorites is replaced as well.
// Without it, the favourite keeps its old text.
TEST_F(PresetsManagerTest, UpdatingAPresetReplacesItInItsBanks) {
    writeTwoFactoryBanks();
    const auto manager = start();
    const auto pad = presetNamed(*manager, "Pad");
    manager->toggleFavorite(pad);
    auto changed = pad;
    changed.infoText = "brighter";
    EXPECT_TRUE(manager->updatePreset(pad, changed, false));
    EXPECT_EQ(bankOnDisk("Factory A").presets[0].infoText, "brighter");
    EXPECT_NE(bankOnDisk("Favorites").presets[0].infoText, "brighter");
    // The old preset still finds its entry although the stored text has changed since, so the
    // search does not depend on the full content.
    EXPECT_TRUE(manager->updatePreset(pad, changed, true));
    EXPECT_EQ(bankOnDisk("Favorites").presets[0].infoText, "brighter");
    // An unknown preset gives false even though the replacement itself belongs to a known one.
    EXPECT_FALSE(manager->updatePreset(InstrumentPreset("Nowhere"), changed, true));
}

TEST_F(PresetsManagerTest, ImportsGetFreshUidsUniqueNamesAndBringDeletedBanksBack) {
    writeTwoFactoryBanks();
    const auto manager = start();
    const auto presetFile = home.root() / "x.pixtorn.preset.json";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the import reads it.
    std::ofstream(presetFile) << InstrumentPreset("X").jsonText();
    const auto first = manager->importPreset(presetFile, manager->bank("Factory B"));
    // The same file again: the second copy gets another uid and the name "X 1", so both can live
    // beside Bass, three presets in all.
    const auto second = manager->importPreset(presetFile, manager->bank("Factory B"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->uid, second->uid);
    EXPECT_EQ(first->name, "X");
    EXPECT_EQ(second->name, "X 1");
    EXPECT_EQ(bankOnDisk("Factory B").presets.size(), 3u);

    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    // Copied before the deletion, because its JSON and uids are needed afterwards.
    const auto exported = manager->bank("Factory A");
    manager->deleteBank(exported);
    const auto bankFileToImport = home.root() / "a.pixtorn.bank.json";
    std::ofstream(bankFileToImport) << exported.jsonText();
    // No loaded bank has this uuid any more, so the import keeps it, while the presets inside
    // still get new uids. The id also leaves the deleted set, or the next start would treat the
    // bank as deleted.
    const auto imported = manager->importBank(bankFileToImport);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->bank.uuid, kFactoryA);
    EXPECT_FALSE(imported->uuidTakenBy) << "a deleted bank is not loaded";
    EXPECT_NE(imported->bank.presets[0].uid, exported.presets[0].uid);
    EXPECT_FALSE(delegate->settings->deletedPresetBankIDs.contains(kFactoryA));

    std::ofstream(home.root() / "bad.json") << "[1]";
    EXPECT_FALSE(manager->importBank(home.root() / "bad.json"));
    EXPECT_FALSE(manager->importPreset(home.root() / "bad.json", manager->bank("Factory B")));
    EXPECT_FALSE(manager->importPreset(home.root() / "missing.json", manager->bank("Factory B")));
}

// A second import of the same file must not overwrite the first bank. Since the uuid is in use,
// the new bank gets its own uuid and the name "Shared 1", and uuidTakenBy names the bank that
// holds the original one.
TEST_F(PresetsManagerTest, ImportingALoadedBanksFileAgainAddsASecondBankAndLosesNothingOfTheFirst) {
    writeTwoFactoryBanks();
    auto manager = start();
    const auto file = home.root() / "shared.pixtorn.bank.json";
    const PresetBank shared(std::nullopt, "Shared", {InstrumentPreset("S0"), InstrumentPreset("S1")}, 7, true);
    std::ofstream(file) << shared.jsonText();
    const auto first = manager->importBank(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bank.uuid, shared.uuid);
    EXPECT_FALSE(first->uuidTakenBy);
    // The user adds a preset to the imported bank, then imports the same file again.
    PresetBank edited = manager->bank("Shared");
    edited.presets.emplace_back("Mine");
    // Saving and updating memory are separate steps; both are needed because the checks below
    // compare the file as well as the loaded bank.
    saveBank(edited);
    manager->updateBankInMemory(edited);
    const auto second = manager->importBank(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->uuidTakenBy, "Shared");
    EXPECT_EQ(second->bank.name, "Shared 1");
    EXPECT_NE(second->bank.uuid, shared.uuid);

    // Puts the identity in front of the preset names, so a mixed-up uuid and a lost preset show in
    // the same comparison.
    const auto names = [&](const PresetBank& bank) {
        std::vector<std::string> out{bank.uuid == shared.uuid ? "same uuid" : "own uuid"};
        for (const auto& p : bank.presets) out.push_back(p.name);
        return out;
    };
    using Names = std::vector<std::string>;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory and on disk" : "after the next start");
        EXPECT_EQ(names(manager->bank("Shared")), (Names{"same uuid", "S0", "S1", "Mine"}));
        EXPECT_EQ(names(manager->bank("Shared 1")), (Names{"own uuid", "S0", "S1"}));
        EXPECT_EQ(names(bankOnDisk("Shared")), (Names{"same uuid", "S0", "S1", "Mine"}));
        EXPECT_EQ(names(bankOnDisk("Shared 1")), (Names{"own uuid", "S0", "S1"}));
        Names order;
        for (const auto& bank : manager->banksInBankOrder()) order.push_back(bank.name);
        EXPECT_EQ(order, (Names{"Factory A", "Factory B", "Shared", "Shared 1"}));
        // Replaces the manager after the first pass, so the second pass checks what a restart
        // reads back from disk.
        manager = start();
    }
}

// Both imports must refuse each file with a reason, and that reason has to appear word for word in
// a log line together with the full path.
TEST_F(PresetsManagerTest, ARefusedImportSaysWhyInItsLogLineAndChangesNothing) {
    writeTwoFactoryBanks();
    const auto manager = start();
    // In the truncated case the third line has eight characters, two spaces and "seqTe with its
    // opening quote. The text ends inside the string, so the parser reports column 9, one past the
    // last character.
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file
        std::vector<std::string> why;     // what the reason holds
    } cases[] = {
        {"truncated", std::string("{\n  \"name\": \"Pad\",\n  \"seqTe"),
         {"the text is not JSON: parse error at line 3, column 9", "missing closing quote"}},
        {"not JSON", std::string("Pad = 1"), {"the text is not JSON: parse error at line 1, column 1", "invalid literal"}},
        {"an array", std::string("[{\"name\": \"Pad\"}]"), {"the top level is a JSON array, not an object"}},
        {"a number", std::string("12"), {"the top level is a JSON number, not an object"}},
        {"empty", std::string(), {"the file is empty"}},
        {"missing", std::nullopt, {"no file at "}},
    };
    const auto before = manager->banksLoaded.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home.root() / (std::string(c.name) + ".json");
        // The missing case writes nothing, while the empty one creates a file of zero bytes. The
        // two must give different reasons.
        if (c.text) std::ofstream(file, std::ios::binary) << *c.text;
        testing::internal::CaptureStdout();
        const auto preset = manager->importPreset(file, manager->bank("Factory B"));
        const auto bank = manager->importBank(file);
        // Capturing ends before the first assertion, since a failing ASSERT leaves the test and
        // would otherwise leave the output captured.
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(preset);
        ASSERT_FALSE(bank);
        for (const auto& part : c.why) {
            EXPECT_NE(preset.error().find(part), std::string::npos) << preset.error();
            EXPECT_NE(bank.error().find(part), std::string::npos) << bank.error();
        }
        EXPECT_NE(log.find("deboog: importPreset URL Data failed: " + file.string() + ": " + preset.error() + "\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("deboog: importBank URL Data failed: " + file.string() + ": " + bank.error() + "\n"),
                  std::string::npos)
            << log;
    }
    // An object that is no bank: the bank import says what a bank needs.
    std::ofstream(home.root() / "preset.json") << InstrumentPreset("X").jsonText();
    // A preset is valid JSON and an object, so it passes the checks on form and is refused for
    // lacking the fields of a bank.
    const auto notABank = manager->importBank(home.root() / "preset.json");
    ASSERT_FALSE(notABank);
    EXPECT_EQ(notABank.error(), "it holds no bank: a bank has a \"name\" text, a \"presets\" list of objects and a "
                                "\"canDelete\" flag");
    EXPECT_EQ(manager->banksLoaded.size(), before);
    EXPECT_EQ(bankOnDisk("Factory B").presets.size(), 1u);
}

TEST_F(PresetsManagerTest, ABankRenameThatCannotBeWrittenChangesNothing) {
    writeTwoFactoryBanks();
    const auto manager = start();
    // A folder with the name of the target file makes the write fail. The old file must still be
    // there afterwards, and the bank is still found under its old name.
    fs::create_directories(bankFile("Stuck"));
    EXPECT_FALSE(manager->renameBank(manager->bank("Factory A"), "Stuck"));
    EXPECT_TRUE(fs::exists(bankFile("Factory A")));
    EXPECT_EQ(manager->bank("Factory A").presets.size(), 2u);
}

TEST_F(PresetsManagerTest, NumbersEndAtByteRangeWithoutFailing) {
    // No factory banks were written, so Favorites is the one bank loaded at this point.
    const auto manager = start();
    std::vector<InstrumentPreset> many;
    for (int i = 0; i < 258; ++i) many.emplace_back("P" + std::to_string(i));
    manager->addBank(PresetBank(std::nullopt, "Big", many, 0, true), false);
    // Added straight to the list, all with number 1, so that the call to renumberBanks has to sort
    // out the numbers. With "Big" this makes 258 banks besides Favorites.
    for (int i = 0; i < 257; ++i) manager->banksLoaded.emplace_back(std::nullopt, "B" + std::to_string(i), std::vector<InstrumentPreset>{}, 1, true);
    manager->renumberBanks();
    const auto ordered = manager->banksInBankOrder();
    ASSERT_EQ(ordered.size(), 258u);
    std::set<int> numbers;
    int unnumbered = 0;
    for (const auto& bank : ordered) {
        if (bank.midiBankChangeNumber)
            numbers.insert(*bank.midiBankChangeNumber);
        else
            ++unnumbered;
    }
    // A byte holds 0 to 255, so 256 banks get distinct numbers and the last two get none.
    EXPECT_EQ(numbers.size(), 256u);
    EXPECT_EQ(unnumbered, 2);
    // Index 255 is the last that fits a program number; the preset after it has none.
    EXPECT_EQ(manager->programChangeNumber(many[255]), 255);
    EXPECT_FALSE(manager->programChangeNumber(many[256]));
    // With every number used up, a new bank is still created, just without one.
    EXPECT_FALSE(manager->newBank("More", false).midiBankChangeNumber);
}

TEST_F(PresetsManagerTest, CollectionsListAllAlphabeticalAndFavorites) {
    // The presets are stored as beta, Alpha, alpha, so the alphabetical collection has to reorder
    // them.
    writeFactoryBank("a", kFactoryA, "Factory A", 0, {"beta", "Alpha", "alpha"});
    const auto manager = start();
    const auto collections = manager->collections();
    ASSERT_EQ(collections.size(), 3u);
    EXPECT_EQ(collections[0]->collectionName(), "All");
    EXPECT_EQ(collections[1]->collectionName(), "Alphabetical");
    EXPECT_EQ(collections[2]->collectionName(), "Favorites");
    std::vector<std::string> names;
    for (const auto& preset : collections[1]->collectionPresets()) names.push_back(preset.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    // The generated collections carry the same positions they have in the list above, with
    // Favorites after them.
    EXPECT_EQ(manager->allCollection()->position, 0);
    EXPECT_EQ(manager->alphabeticalCollection()->position, 1);
}

TEST_F(PresetsManagerTest, RestoringPutsFactoryPresetsBackAndLeavesTheUsersOwnAlone) {
    writeFactoryBank("a", kFactoryA, "Factory A", 0, {"Pad", "Lead", "Keys"});
    writeFactoryBank("b", kFactoryB, "Factory B", 1, {"Bass"});
    auto manager = start();
    // The user deletes one factory preset, renames another, edits a third in place, adds one
    // of their own and moves the bass into a bank of their own.
    manager->removePreset(presetNamed(*manager, "Pad"));
    ASSERT_EQ(manager->renamePreset(presetNamed(*manager, "Lead"), "My Lead"), "My Lead");
    auto factoryA = manager->bank("Factory A");
    // With Pad removed the bank holds My Lead and Keys, so index 1 is Keys.
    factoryA.presets[1].infoText = "edited";
    factoryA.presets.push_back(InstrumentPreset("Mine"));
    ASSERT_TRUE(saveBank(factoryA));
    manager->updateBankInMemory(factoryA);
    auto factoryB = manager->bank("Factory B");
    auto user = manager->newBank("User", false);
    // The moved preset keeps its uid, which lets a restore recognise that the bass still exists in
    // another bank.
    user.presets.push_back(factoryB.presets.at(0));
    factoryB.presets.clear();
    ASSERT_TRUE(saveBank(factoryB));
    manager->updateBankInMemory(factoryB);
    manager->addBank(user, true);
    // Taken after the edit, so this favourite starts out with the edited text, and the restore has
    // to reset it as well.
    ASSERT_TRUE(manager->toggleFavorite(presetNamed(*manager, "Keys")));

    ASSERT_TRUE(manager->restoreFactoryPresets());

    std::vector<std::string> names;
    // A star marks a preset that still has the edited text. Pad returns to the front, the renamed
    // preset keeps its name, Keys loses its star and the user's own preset stays last.
    for (const auto& p : bankOnDisk("Factory A").presets) names.push_back(p.name + (p.infoText == "edited" ? "*" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Pad", "My Lead", "Keys", "Mine"}));
    EXPECT_EQ(manager->bank("Factory A").presets.size(), 4u);
    EXPECT_TRUE(bankOnDisk("Factory B").presets.empty()) << "the moved bass stays in the user's bank";
    EXPECT_EQ(bankOnDisk("User").presets.size(), 1u);
    EXPECT_NE(bankOnDisk("Favorites").presets.at(0).infoText, "edited") << "the favourite copy is the factory one";

    // Restoring again changes nothing more.
    ASSERT_TRUE(manager->restoreFactoryPresets());
    // Four presets again: those already present are not added a second time.
    EXPECT_EQ(bankOnDisk("Factory A").presets.size(), 4u);
}

TEST_F(PresetsManagerTest, RestoringBringsBackADeletedFactoryBankAndForgetsItsDeletion) {
    writeTwoFactoryBanks();
    auto manager = start();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->deleteBank(manager->bank("Factory A"));
    ASSERT_TRUE(delegate->settings->deletedPresetBankIDs.contains(kFactoryA));
    manager->addBank(manager->newBank("User", false), true);

    ASSERT_TRUE(manager->restoreFactoryPresets());
    // A restore does not close gaps. User got 2 when it was added, as Factory B and Favorites were
    // loaded, and the returning Factory A takes 3.
    EXPECT_EQ(namesInBankOrder(*manager), (std::vector<std::string>{"Factory B#0", "User#2", "Factory A#3"}));
    EXPECT_EQ(bankOnDisk("Factory A").presets.size(), 2u);
    EXPECT_FALSE(delegate->settings->deletedPresetBankIDs.contains(kFactoryA));
    // The id is no longer in the set, so the restored bank also survives the next start.
    manager = start(delegate->settings->deletedPresetBankIDs);
    EXPECT_EQ(manager->bank("Factory A").presets.size(), 2u);
}

TEST_F(PresetsManagerTest, ARestoreWhoseWriteFailsReportsItAndKeepsTheBankInMemory) {
    writeTwoFactoryBanks();
    auto manager = start();
    manager->removePreset(presetNamed(*manager, "Bass"));
    // A folder in the bank file's place makes its write fail.
    fs::remove(bankFile("Factory B"));
    // The file had to go first, because a folder cannot be created where a regular file exists.
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear it
    // either.
    fs::create_directories(bankFile("Factory B") / "blocked");

    EXPECT_FALSE(manager->restoreFactoryPresets());
    // Memory must not run ahead of the disk: Bass is not put back in the loaded bank when its file
    // could not be written. One failure does not stop the work on other banks.
    EXPECT_TRUE(manager->bank("Factory B").presets.empty());
    EXPECT_EQ(manager->bank("Factory A").presets.size(), 2u) << "the other banks are still restored";

    // Takes away the folder of factory banks but leaves the bundle itself.
    fs::remove_all(bundle / "PresetBanks");
    EXPECT_FALSE(manager->restoreFactoryPresets()) << "without factory banks nothing is restored";
}
