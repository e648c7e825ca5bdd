// Saves killed with SIGKILL at random moments: a preset save, a bank save, the settings save
// and a recording's export. Whatever the moment, no file is left half-written, and the next
// start of the program removes every temporary file and folder the killed one left.
//
// The killed program is this test program again, started in a mode of its own (the test
// `InterruptedSave.WorkUntilKilled`, which does nothing in an ordinary run). The verdicts
// look only at what is on disk, never at when the kill came.

#include "app/presets/AppSetting.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetBank.hpp"
#include "app/presets/PresetsManager.hpp"
#include "app/presets/SettingsStore.hpp"
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "platform/avfaudio/SoundFile.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/JSONValues.hpp"
#include "support/PrivateHome.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kModeVariable = "VELORA_INTERRUPTED_SAVE";
constexpr const char* kReadyVariable = "VELORA_INTERRUPTED_SAVE_READY";
constexpr const char* kBankName = "Interrupted";
constexpr std::int64_t kTakeFrames = 48000 * 20; // 20 s of stereo float: 7.7 MB
constexpr const char* kExportName = "take-export";

// A bank large enough that writing it takes a while: `count` presets of many values.
PresetBank bigBank(int count, int round) {
    PresetBank bank(std::string("5E5E5E5E-0000-4000-8000-000000000058"), kBankName, {}, std::nullopt, true);
    for (int p = 0; p < count; ++p) {
        InstrumentPreset preset("Preset " + std::to_string(p) + " round " + std::to_string(round));
        preset.uid = "00000000-0000-4000-8000-" + std::to_string(100000000000 + p);
        for (int v = 0; v < 110; ++v)
            preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(
                "pixtornvalue" + std::to_string(v), static_cast<float>((p * 131 + v * 7 + round) % 1000) / 1000.0f));
        bank.presets.push_back(std::move(preset));
    }
    return bank;
}

void markReady() {
    if (const char* ready = std::getenv(kReadyVariable)) std::ofstream(ready) << "ready";
}

// One export of the take into the temporary folder, waited for.
bool exportOnce(VLAudioFile& take) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, succeeded = false;
    take.exportAsynchronously(kExportName, VLAudioFile::BaseDirectory::temp, VLAudioFile::ExportFormat::wav, 0, 0,
                              [&](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
                                  std::lock_guard lock(mutex);
                                  finished = true;
                                  succeeded = file && !error;
                                  done.notify_all();
                              });
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; });
    return succeeded;
}

// The test kit gives every test program folders of its own before any test runs; the
// started program takes the starting test's instead, handed over in these variables.
constexpr const char* kHandedOver[] = {"TMPDIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

std::string handedOverName(const char* variable) { return std::string("VELORA_INTERRUPTED_SAVE_") + variable; }

// What the killed program does until the signal comes.
[[noreturn]] void workUntilKilled(const std::string& mode) {
    for (const char* variable : kHandedOver)
        if (const char* value = std::getenv(handedOverName(variable).c_str())) ::setenv(variable, value, 1);
    if (mode == "bank") {
        for (int round = 0;; ++round) {
            (void)saveBank(bigBank(300, round));
            if (round == 0) markReady();
        }
    }
    if (mode == "preset") {
        auto manager = PresetsManager::create({});
        manager->addBank(bigBank(300, 0), false);
        for (int round = 1;; ++round) {
            const InstrumentPreset old = manager->bank(kBankName).presets.at(7);
            InstrumentPreset changed = old;
            changed.name = "Changed " + std::to_string(round);
            (void)manager->updatePreset(old, changed, false);
            if (round == 1) markReady();
        }
    }
    if (mode == "settings") {
        auto& store = SettingsStore::shared();
        for (int round = 0;; ++round) {
            store.appSettings()->midiChannel = round % 16;
            (void)store.save();
            if (round == 0) markReady();
        }
    }
    if (mode == "recording") {
        // The take as the recorder leaves it in the temporary folder, then its export, again
        // and again.
        const fs::path takeFile = fs::path(platform::temporaryDirectory()) / "take.wav";
        {
            auto file = platform::SoundFile::create(
                takeFile, {platform::SoundFile::Container::wav, platform::SoundFile::Encoding::float32, 48000, 2});
            std::vector<float> block(2 * 4800, 0.25f);
            for (std::int64_t at = 0; at < kTakeFrames; at += 4800) (void)(*file)->writeInterleaved(block.data(), 4800);
            (void)(*file)->close();
        }
        auto take = VLAudioFile::forReading(takeFile);
        for (int round = 0;; ++round) {
            (void)exportOnce(**take);
            if (round == 0) markReady();
        }
    }
    if (mode == "start") {
        // What the program does at its start that finds what a killed one left.
        (void)SettingsStore::shared();
        (void)loadSavedBanks();
        (void)platform::temporaryDirectory();
        std::exit(0);
    }
    std::exit(2);
}

// This test program in the given mode, with the environment of this one.
pid_t startProgram(const std::string& mode, const fs::path& ready, const fs::path& kitFolder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(kModeVariable, mode.c_str(), 1);
        ::setenv(kReadyVariable, ready.c_str(), 1);
        for (const char* variable : kHandedOver)
            if (const char* value = std::getenv(variable)) ::setenv(handedOverName(variable).c_str(), value, 1);
        // The kit's own folders of the started program go elsewhere.
        ::setenv("TMPDIR", kitFolder.c_str(), 1);
        const char* arguments[] = {"/proc/self/exe", "--gtest_filter=InterruptedSave.WorkUntilKilled", nullptr};
        ::execv(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    return pid;
}

// Every file and folder below `folder` whose name starts with `prefix`.
std::vector<fs::path> namedBelow(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    return found;
}

class InterruptedSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = home_.root() / "tmp";
        kit_ = home_.root() / "kit";
        fs::create_directories(tmp_);
        fs::create_directories(kit_);
        home_.setVariable("TMPDIR", tmp_.string());
    }

    fs::path container() const { return *FileConstants::sharedContainerPath(); }
    const fs::path& tmp() const { return tmp_; }

    // Starts the program in `mode` and kills it 20 times, each at a random moment after its
    // first whole save; `check` looks at the disk after each kill. Then starts it once more
    // as a user would, and nothing of ours that the killed ones left may remain.
    void killTwentyTimes(const std::string& mode, const std::function<void(int)>& check) {
        std::mt19937 random(58);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const fs::path ready = home_.root() / ("ready-" + std::to_string(attempt));
            const pid_t pid = startProgram(mode, ready, kit_);
            ASSERT_GT(pid, 0);
            const bool started = testkit::waitUntil([&] { return fs::exists(ready); });
            // The kill comes at a random moment, or as soon as a temporary file of a save shows.
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random));
            while (started && std::chrono::steady_clock::now() < until && !writing()) {
            }
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(started) << mode << ": the program never finished its first save";
            check(attempt);
        }
        const pid_t start = startProgram("start", home_.root() / "ready-start", kit_);
        int status = 0;
        ::waitpid(start, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(namedBelow(home_.root(), ".staged-"), std::vector<fs::path>{}) << mode;
        EXPECT_EQ(namedBelow(tmp_, "."), std::vector<fs::path>{}) << mode << ": no export's partial file";
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(tmp_)) folders.push_back(entry.path());
        EXPECT_EQ(folders, std::vector<fs::path>{}) << mode << ": no temporary folder of a killed program";
    }

    // The bank the killed program saved is on disk whole.
    void expectWholeBank(int attempt) const {
        const auto bytes = platform::readWholeFile(container() / bankFileRelativePath(kBankName));
        ASSERT_TRUE(bytes) << attempt;
        std::string why;
        const auto bank = PresetBank::decodeJSON(*bytes, why);
        ASSERT_TRUE(bank) << attempt << ": " << why;
        EXPECT_EQ(bank->presets.size(), 300u) << attempt;
    }

    // Whether a bank or settings save has its temporary file on disk now.
    bool writing() const { return !namedBelow(home_.root() / "data", ".staged-").empty(); }

    testkit::PrivateHome home_;
    fs::path tmp_, kit_;
};

} // namespace

TEST(InterruptedSave, WorkUntilKilled) {
    const char* mode = std::getenv(kModeVariable);
    if (!mode) GTEST_SKIP() << "only the program the other tests start and kill works here";
    workUntilKilled(mode);
}

TEST_F(InterruptedSaveTest, ABankSaveKilledAnywhereLeavesAWholeBankAndTheNextStartRemovesItsTemporaries) {
    killTwentyTimes("bank", [&](int attempt) { expectWholeBank(attempt); });
}

TEST_F(InterruptedSaveTest, APresetSaveKilledAnywhereLeavesAWholeBankAndTheNextStartRemovesItsTemporaries) {
    killTwentyTimes("preset", [&](int attempt) { expectWholeBank(attempt); });
}

TEST_F(InterruptedSaveTest, TheSettingsSaveKilledAnywhereLeavesWholeSettingsAndTheNextStartRemovesItsTemporaries) {
    killTwentyTimes("settings", [&](int attempt) {
        const auto bytes = platform::readWholeFile(container() / "settings.json");
        ASSERT_TRUE(bytes) << attempt;
        const auto json = platform::parseJSON(*bytes);
        ASSERT_TRUE(json && json->is_object()) << attempt;
    });
}

TEST_F(InterruptedSaveTest, ARecordingsExportKilledAnywhereLeavesAWholeFileAndTheNextStartRemovesTheKilledFolder) {
    killTwentyTimes("recording", [&](int attempt) {
        // The killed program's folder: its export is absent or whole.
        for (const auto& folder : fs::directory_iterator(tmp())) {
            const fs::path exported = folder.path() / (std::string(kExportName) + ".wav");
            if (!fs::exists(exported)) continue;
            auto file = platform::SoundFile::openForReading(exported);
            ASSERT_TRUE(file) << attempt;
            EXPECT_EQ((*file)->length(), kTakeFrames) << attempt;
        }
    });
}
