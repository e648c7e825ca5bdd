// Files from outside that the program refuses: each kind's reader logs one line that names
// the file and says why, and what the program keeps stays as it was.

#include "BundleFixture.hpp"
#include "app/Audio/SFZInstrumentLoader.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsManager.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"
#include "app/presets/SettingsStore.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLTuningTable.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which differs from the stored settings text and so fails the check.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class RefusedInputTest : public BundleFixture {
protected:
    testkit::PrivateHome home_;
};

} // namespace

TEST_F(RefusedInputTest, EachKindOfRefusedFileLogsOneLineNamingTheFileAndWhyAndChangesNothingStored) {
    const fs::path container = *FileConstants::sharedContainerPath();
    const fs::path outside = home_.root() / "incoming";
    fs::create_directories(outside);
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file. The returned path therefore names a finished file that a reader can open at once.
    const auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    };
    // What the program keeps, to compare after each refusal.
    const std::string settingsBefore = "{\"midiChannel\": 3}";
    write(container / "settings.json", settingsBefore);
    const auto manager = PresetsManager::create({});
    // Counted before Broken.pixtorn.bank.json is put into PresetBanks, and from a manager that was
    // created before it too, so the number stands for the state without any refused bank.
    const auto banksBefore = manager->banksInBankOrder().size();

    // One refusal: read runs the reader, and the log must then hold a line with both the name of
    // file and the text in why.
    struct Case {
        const char* kind;
        fs::path file;
        std::function<void()> read;
        const char* why;
    };
    // The text stops inside a string, so it does not parse at all. The saved bank below is valid
    // JSON but an array, which takes the later refusal, "not an object".
    const fs::path badBank = write(outside / "Cut.pixtorn.bank.json", "{\"uuid\": \"0A00\", \"name\": \"Cut");
    const fs::path savedBank = write(container / "PresetBanks" / "Broken.pixtorn.bank.json", "[1, 2]");
    const fs::path midi = write(outside / "song.mid", "RIFF, not a MIDI file at all");
    // The scale announces two notes, and the first is a ratio with denominator zero, so the reader
    // has to refuse the note itself and not the layout of the file.
    const fs::path scala = write(outside / "bad.scl", "! bad.scl\nA scale\n2\n3/0\n2/1\n");
    const fs::path sfz = write(outside / "Hollow.sfz", "<region> sample=nothing here.wav\n");
    // The lone byte E9 is neither ASCII nor valid UTF-8, where it would have to be followed by two
    // continuation bytes. The database text below uses the same byte.
    const fs::path latinSFZ = write(outside / "Latin.sfz", "sample=caf\xE9.wav\n");
    const fs::path database = writeInBundle("Sounds/Accent.tsv", "id\tname\n1\tcaf\xE9\n");
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    const auto sampler = VLSampler::create();
    // The lambdas hold references to the locals above and run only in the loop below, so those
    // locals must outlive the array.
    const Case cases[] = {
        {"bank import", badBank, [&] { (void)manager->importBank(badBank); }, "not JSON"},
        {"saved bank", savedBank, [&] { (void)loadSavedBanks(); }, "not an object"},
        {"settings", container / "settings.json",
         [&] {
             // The store has to meet the cut-off text when it is constructed. The good text is
             // written back before the comparison, while the store still exists, so a write made
             // by its destructor would show up there.
             write(container / "settings.json", "{\"midiChannel\": ");
             SettingsStore store;
             write(container / "settings.json", settingsBefore);
         },
         "not JSON"},
        {"MIDI file", midi, [&] { (void)VLMIDIFile(midi.string()); }, "no MIDI chunk"},
        {"Scala", scala, [&] { VLTuningTable tuning; (void)tuning.scalaFile(scala.string()); }, "3/0 is invalid"},
        {"sound database", bundle / "Sounds" / "Missing.tsv",
         [&] { (void)SFZCollectionFromDB::create(kAssetsBundleIdentifier, "Sounds/Sampler Instruments", "Sounds/Missing.tsv"); },
         "no such file"},
        {"sound database text", database,
         [&] { (void)SFZCollectionFromDB::create(kAssetsBundleIdentifier, "Sounds/Sampler Instruments", "Sounds/Accent.tsv"); },
         "not 7-bit ASCII"},
        {"SFZ naming no sample that loads", sfz, [&] { (void)loadSFZAndFixBackslash(*sampler, sfz); },
         "names no sample that loads"},
        {"SFZ text", latinSFZ, [&] { (void)loadSFZAndFixBackslash(*sampler, latinSFZ); }, "text encoding"},
    };
    for (const Case& c : cases) {
        // Capturing starts afresh for each case, so a line logged by one reader cannot satisfy the
        // check of the next.
        testing::internal::CaptureStdout();
        c.read();
        const std::string log = testing::internal::GetCapturedStdout();
        std::istringstream lines(log);
        std::string line;
        bool found = false;
        // Name and reason must stand on the same line. A log with the file name on one line and
        // the reason on another leaves found false, while extra lines do no harm.
        while (std::getline(lines, line))
            found = found || (line.find(c.file.filename().string()) != std::string::npos &&
                              line.find(c.why) != std::string::npos);
        EXPECT_TRUE(found) << c.kind << ": no line names " << c.file.filename() << " and says \"" << c.why
                           << "\":\n" << log;
        EXPECT_EQ(contentOf(container / "settings.json"), settingsBefore) << c.kind;
        EXPECT_EQ(manager->banksInBankOrder().size(), banksBefore) << c.kind;
    }
}
