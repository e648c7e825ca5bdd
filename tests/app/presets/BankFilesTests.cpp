/*
 * Checks how preset banks are stored on disk: saving with a second copy, turning names into file
 * names, listing, setting broken files aside, removing, loading factory banks and writing share
 * files. The tests work on real files below a private home and a scratch bundle. Calls that fail
 * or skip something report it on standard output, so the tests capture that and search it for the
 * message.
 */
#include "BundleFixture.hpp"
#include "app/presets/BankFiles.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Adds a private home to the scratch bundle. As a member of the derived class, the home is set up
// after the bundle and torn down before it.
class BankFilesTest : public BundleFixture {
protected:
    // The optional is dereferenced unchecked, here and in copyFolder, so both need a home in which
    // these folders can be resolved.
    fs::path container() const { return *FileConstants::sharedContainerPath(); }
    fs::path banksFolder() const { return container() / "PresetBanks"; }
    fs::path copyFolder() const { return *FileConstants::copyDirectoryPath(); }

    static PresetBank bankNamed(const std::string& name, std::optional<std::uint8_t> number = 1) {
        return PresetBank(std::nullopt, name, {InstrumentPreset(name + " One")}, number, true);
    }

    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    static std::string contentOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testkit::PrivateHome home;
};

std::vector<std::string> namesOf(const std::vector<PresetBank>& banks) {
    std::vector<std::string> names;
    for (const auto& bank : banks) names.push_back(bank.name);
    // Directory iteration has no fixed order, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(BankFilesTest, SavingWritesTheBankAndItsCopyCreatingTheFolder) {
    EXPECT_EQ(container().parent_path(), home.data());
    // The folder must be absent at first, or the test would not show that saving creates it.
    ASSERT_FALSE(fs::exists(banksFolder()));
    ASSERT_TRUE(saveBank(bankNamed("Lead Synths")));
    const auto file = banksFolder() / "Lead Synths.pixtorn.bank.json";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(contentOf(copyFolder() / "PresetBanks/Lead Synths.pixtorn.bank.json"), contentOf(file));
    std::string why;
    EXPECT_TRUE(PresetBank::decodeJSON(contentOf(file), why)) << why;
}

TEST_F(BankFilesTest, AFailedWriteLogsReturnsFalseAndWritesNoCopy) {
    // A folder standing where the bank file should go makes the write fail.
    fs::create_directories(banksFolder() / "Lead.pixtorn.bank.json");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveBank(bankNamed("Lead")));
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("deboog: error saving preset Lead: "), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(copyFolder() / "PresetBanks/Lead.pixtorn.bank.json"));
}

TEST_F(BankFilesTest, NamesBecomeFileNamesThatStayInsideAndNeverCollide) {
    struct Case {
        std::string name;
        std::string fileName;
    };
    // A slash becomes %2F, which keeps "../../evil" a single file name. A percent sign is escaped
    // only where it could be mistaken for an escape: "A%2FB" turns into "A%252FB" and so stays
    // apart from "A/B", while "100%" is left alone. The name with a zero byte needs its explicit
    // length 5, since the literal would otherwise end at that byte.
    const Case cases[] = {
        {"Lead Synths", "Lead Synths.pixtorn.bank.json"},
        {"A/B", "A%2FB.pixtorn.bank.json"},
        {"../../evil", "..%2F..%2Fevil.pixtorn.bank.json"},
        {"100%", "100%.pixtorn.bank.json"},
        {"A%2FB", "A%252FB.pixtorn.bank.json"},
        {std::string("nul\0x", 5), "nul%00x.pixtorn.bank.json"},
        {"..", "...pixtorn.bank.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileNameFor(c.name, ".pixtorn.bank.json"), c.fileName) << c.name;
        ASSERT_TRUE(saveBank(bankNamed(c.name))) << c.name;
    }
    // The two names differ only in their last byte, so merely cutting them to length would give
    // both the same file.
    const std::string longA(300, 'a'), longB = std::string(299, 'a') + "b";
    std::string longUTF8;
    // 120 letters of two bytes each make 240 bytes; with the 18 bytes of the ending that is 258,
    // just over the limit of 255.
    for (int i = 0; i < 120; ++i) longUTF8 += "\xC3\xA9";  // é
    for (const auto& name : {longA, longB, longUTF8}) {
        const auto fileName = fileNameFor(name, ".pixtorn.bank.json");
        EXPECT_LE(fileName.size(), 255u);
        EXPECT_TRUE(fileName.ends_with(".pixtorn.bank.json"));
        ASSERT_TRUE(saveBank(bankNamed(name)));
    }
    EXPECT_NE(fileNameFor(longA, ".x"), fileNameFor(longB, ".x"));
    // Everything landed in the banks folder, one file per bank.
    EXPECT_FALSE(fs::exists(home.data() / "evil.pixtorn.bank.json"));
    const auto loaded = loadSavedBanks();
    ASSERT_TRUE(loaded);
    // Seven table names and three long ones must give ten banks; a collision would have
    // overwritten one and lowered the count.
    EXPECT_EQ(loaded->size(), std::size(cases) + 3);
    // The banks folder must be the container's only entry, so no name has put a file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(container()), fs::directory_iterator()), 1);
}

TEST_F(BankFilesTest, ListingSkipsWhatDoesNotDecodeAndFollowsNoLinks) {
    ASSERT_TRUE(saveBank(bankNamed("Top")));
    std::string why;
    const auto good = contentOf(banksFolder() / "Top.pixtorn.bank.json");
    // Same bank, written compactly in a subfolder: the listing descends into folders and keeps
    // both banks named "Top".
    write(banksFolder() / "Sub/Deeper.pixtorn.bank.json", nlohmann::json::parse(good).dump());
    auto renamed = nlohmann::json::parse(good);
    renamed["name"] = "Odd Ending";
    // The ending does not matter for saved banks; this one loads because its content decodes.
    write(banksFolder() / "odd.txt", renamed.dump());
    write(banksFolder() / "notes.txt", "just text");
    write(banksFolder() / "Broken.pixtorn.bank.json", good.substr(0, good.size() / 2));
    fs::create_directories(banksFolder() / "Empty Folder");
    auto outside = renamed;
    outside["name"] = "Outside";
    // The link's target is a valid bank, so its absence from the result can only come from not
    // following links. The linked folder holds the same file and would bring it in as well.
    write(home.root() / "outside.json", outside.dump());
    fs::create_symlink(home.root() / "outside.json", banksFolder() / "Link.pixtorn.bank.json");
    fs::create_directory_symlink(home.root(), banksFolder() / "LinkedFolder");

    testing::internal::CaptureStdout();
    const auto banks = loadSavedBanks();
    const auto out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(banks);
    EXPECT_EQ(namesOf(*banks), (std::vector<std::string>{"Odd Ending", "Top", "Top"}));
    EXPECT_NE(out.find("skipped the bank file " + (banksFolder() / "notes.txt").string()), std::string::npos) << out;
    EXPECT_NE(out.find("Broken.pixtorn.bank.json"), std::string::npos) << out;
    EXPECT_NE(out.find("symbolic links are not followed"), std::string::npos) << out;
}

TEST_F(BankFilesTest, NothingDecodableGivesNoneRatherThanAnEmptyList) {
    // The first call finds no banks folder at all, the second a file that parses as JSON but is no
    // bank.
    EXPECT_FALSE(loadSavedBanks());
    write(banksFolder() / "a.pixtorn.bank.json", "{}");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadSavedBanks());
    testing::internal::GetCapturedStdout();
}

TEST_F(BankFilesTest, ASaveOverAFileThatDidNotDecodeMovesItAsideFirst) {
    const auto file = banksFolder() / "Keep Me.pixtorn.bank.json";
    write(file, "{\"name\": \"Keep Me\", truncated");
    testing::internal::CaptureStdout();
    // The broken file is still in place for this load, which gives none as nothing else is there;
    // once the save returns, its text must be in "Undecodable" and the new bank under its old
    // name.
    EXPECT_FALSE(loadSavedBanks());
    ASSERT_TRUE(saveBank(bankNamed("Keep Me")));
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("moved the undecodable file " + file.string() + " aside"), std::string::npos) << out;
    ASSERT_TRUE(fs::is_directory(container() / "Undecodable"));
    const auto aside = *fs::directory_iterator(container() / "Undecodable");
    EXPECT_EQ(contentOf(aside.path()), "{\"name\": \"Keep Me\", truncated");
    std::string why;
    EXPECT_TRUE(PresetBank::decodeJSON(contentOf(file), why));
    // A file that decodes is replaced in place.
    ASSERT_TRUE(saveBank(bankNamed("Keep Me")));
    // Still one entry, as the second save replaced a file that decodes.
    EXPECT_EQ(std::distance(fs::directory_iterator(container() / "Undecodable"), fs::directory_iterator()), 1);
}

TEST_F(BankFilesTest, RemovingAMissingOrOutsideFileFailsWithALine) {
    ASSERT_TRUE(saveBank(bankNamed("Gone")));
    EXPECT_TRUE(removeBankFile(bankFileRelativePath("Gone")));
    EXPECT_FALSE(fs::exists(banksFolder() / "Gone.pixtorn.bank.json"));
    // Removal touches only the bank file; the copy stays.
    EXPECT_TRUE(fs::exists(copyFolder() / "PresetBanks/Gone.pixtorn.bank.json"));
    write(container() / "settings.json", "{}");
    // The first path is missing because it was just removed. The second names an existing file,
    // but one that resolves to the container itself, outside the banks folder.
    for (const std::string& path : {bankFileRelativePath("Gone"), std::string("PresetBanks/../settings.json")}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(removeBankFile(path));
        const auto out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("deboog: error removing all presets at " + path + " : "), std::string::npos) << out;
    }
    EXPECT_TRUE(fs::exists(container() / "settings.json"));
}

TEST_F(BankFilesTest, FactoryBanksComeInBankNumberOrderThenFileOrder) {
    const auto factory = [](const char* name, std::optional<int> number) {
        nlohmann::json bank = {{"name", name}, {"presets", nlohmann::json::array()}, {"canDelete", false}};
        if (number) bank["midiBankChangeNumber"] = *number;
        return bank.dump();
    };
    // File order and number order disagree on purpose: "a" has number 2 and comes last, while "b"
    // without a number comes ahead of "c" with 0. "d" is no bank object, and "e" holds a valid
    // bank but is left out for its ending, unlike in the listing of saved banks.
    writeInBundle("PresetBanks/a.pixtorn.bank.json", factory("Two", 2));
    writeInBundle("PresetBanks/b.pixtorn.bank.json", factory("None", std::nullopt));
    writeInBundle("PresetBanks/c.pixtorn.bank.json", factory("Zero", 0));
    writeInBundle("PresetBanks/d.pixtorn.bank.json", "[]");
    writeInBundle("PresetBanks/e.txt", factory("Not A Bank File", 1));
    testing::internal::CaptureStdout();
    const auto banks = loadFactoryBanks();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(banks);
    std::vector<std::string> names;
    for (const auto& bank : *banks) names.push_back(bank.name);
    EXPECT_EQ(names, (std::vector<std::string>{"None", "Zero", "Two"}));
}

TEST_F(BankFilesTest, WithoutTheAssetsBundleThereAreNoFactoryBanks) {
    // The fixture has already created the bundle, so it is removed here.
    fs::remove_all(bundle);
    EXPECT_FALSE(loadFactoryBanks());
    EXPECT_FALSE(FileConstants::samplerInstrumentsPath());
}

TEST_F(BankFilesTest, ShareFilesGoToTheCacheFolderAndReplaceEachOther) {
    DiskManager disk;
    InstrumentPreset lead("Lead");
    const auto first = disk.temporaryPresetFile(lead);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, home.cache() / platform::runningProgramName() / "temp/Lead.pixtorn.preset.json");
    lead.infoText = "changed";
    // The same name gives the same path, and the next check shows that the file there was
    // rewritten.
    EXPECT_EQ(disk.temporaryPresetFile(lead), first);
    EXPECT_EQ(InstrumentPreset::decodeJSON(contentOf(*first))->infoText, "changed");
    const auto bankFile = disk.temporaryBankFile(bankNamed("Pads"));
    ASSERT_TRUE(bankFile);
    EXPECT_EQ(bankFile->filename(), "Pads.pixtorn.bank.json");

    fs::create_directories(home.cache() / platform::runningProgramName() / "temp/Lead.pixtorn.preset.json.d");
    // The file has to go first, since a folder cannot be created over it; the folder then blocks
    // the write.
    fs::remove(*first);
    fs::create_directories(*first);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(disk.temporaryPresetFile(lead));
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Save temporary preset failed - no file found at temp/Lead.pixtorn.preset.json"),
              std::string::npos);
}
