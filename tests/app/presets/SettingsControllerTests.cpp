/*
 * Settings travel between three places here: settings.json, the record in SettingsStore, and the
 * values SettingsController applies to the keyboard, VLSettings and, when one is set, the
 * conductor. Loading goes from the file through the record to the applied values, and
 * updateAndSaveAppSettings goes the whole way back. Out-of-range values are corrected only when
 * applied, so file and record keep the originals until that way back is taken. Other tests cover
 * missing, undecodable and unreadable files.
 */
#include "app/Audio/ConductorFixture.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/SettingsController.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path settingsFile() { return fs::path(*FileConstants::sharedContainerPath()) / "settings.json"; }

// Creates the folder first, because opening a file for writing does not. Earlier text is replaced,
// not appended to.
void writeSettings(const std::string& text) {
    fs::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile(), std::ios::binary) << text;
}

// Parsing throws when the file is missing or malformed, so a test cannot go on with an empty value
// by mistake.
nlohmann::json storedSettings() {
    std::ifstream in(settingsFile());
    return nlohmann::json::parse(in);
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Store and controller are optional so that a test can prepare the file before either exists.
// Members are destroyed in reverse order: the controller goes before the store it was built on,
// and the home goes last.
class SettingsControllerTest : public ::testing::Test {
protected:
    // A store reading the file now, and a controller over it that counts keyboard redraws.
    void startController() {
        store.emplace();
        controller.emplace(*store);
        controller->keyboardNeedsDisplay = [this] { ++redraws; };
    }

    testkit::PrivateHome home;
    std::optional<SettingsStore> store;
    std::optional<SettingsController> controller;
    int redraws = 0;
};

}  // namespace

TEST_F(SettingsControllerTest, AStartWithoutAFileWritesTheDefaults) {
    startController();
    controller->loadOrCreateSettings();
    EXPECT_EQ(redraws, 1);
    const auto stored = storedSettings();
    // The file must equal a default-constructed record, compared as parsed JSON so that layout
    // does not matter.
    EXPECT_EQ(stored, nlohmann::json::parse(AppSetting().jsonText()));
    EXPECT_EQ(controller->keyboard.currentVelocity, 85);
    EXPECT_EQ(controller->keyboard.octaveCount, 2);
    EXPECT_TRUE(SettingsStore().fileExists());
}

TEST_F(SettingsControllerTest, AppliedValuesFollowTheFileAndTheFileKeepsItsValues) {
    // Three values need correcting: buffer length 13 is applied as samples256, velocity setting 7
    // as fixed, and velocity 300 as 127. Octave range 4 is applied as it stands.
    writeSettings(R"({"bufferLengthRawValue":13,"velocitySetting":7,"velocity":300,"labelMode":0,"octaveRange":4})");
    SettingsStore store;
    SettingsController controller(store);
    testing::internal::CaptureStdout();
    controller.loadOrCreateSettings();
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(VLSettings::bufferLength(), VLSettings::BufferLength::samples256);
    EXPECT_EQ(controller.keyboard.velocitySetting, KeyboardVelocitySetting::fixed);
    EXPECT_EQ(controller.keyboard.currentVelocity, 127);
    EXPECT_NE(out.find("the setting velocity 300 is outside 1 to 127; applying 127"), std::string::npos) << out;
    EXPECT_EQ(controller.keyboard.octaveCount, 4);
    // Applying 127 must not reach back into the record or the file, which both still say 300.
    EXPECT_EQ(store.appSettings()->velocity, 300);
    EXPECT_EQ(storedSettings()["velocity"], 300);

    // Now the applied values are taken into the record and written, so the corrections reach the
    // file: 13 becomes 8, 7 becomes 0 and 300 becomes 127.
    controller.updateAndSaveAppSettings();
    const auto stored = storedSettings();
    EXPECT_EQ(stored["bufferLengthRawValue"], 8);
    EXPECT_EQ(stored["velocitySetting"], 0);
    EXPECT_EQ(stored["velocity"], 127);
    EXPECT_EQ(stored["labelMode"], 0);
}

TEST_F(SettingsControllerTest, LoadingReplacesTheWholeRecord) {
    writeSettings(R"({"midiChannel":3})");
    SettingsStore store;
    EXPECT_EQ(store.appSettings()->midiChannel, 3);
    // Changed in memory only. The file has no launches value, so a load that merged the file into
    // the old record would leave 9; a load that replaces the record gives 0.
    store.appSettings()->launches = 9;
    SettingsController controller(store);
    controller.loadSettingsFromDevice();
    EXPECT_EQ(store.appSettings()->launches, 0);
    EXPECT_EQ(store.appSettings()->midiChannel, 3);
}

TEST_F(SettingsControllerTest, AFileThatIsNotAnObjectAppliesTheRecordAndIsKeptAsideBeforeTheNextWrite) {
    // Valid JSON of the wrong kind: it parses, but holds no settings.
    writeSettings("[1,2,3]");
    testing::internal::CaptureStdout();
    startController();
    controller->loadSettingsFromDevice();
    EXPECT_EQ(redraws, 1);
    // Loading alone must leave the file untouched. It is moved aside only when the next save is
    // about to take its place.
    EXPECT_EQ(contentOf(settingsFile()), "[1,2,3]");
    controller->saveAppSettings();
    const auto out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("moved the undecodable file"), std::string::npos) << out;
    EXPECT_TRUE(storedSettings().is_object());
    // Only the content of the entry is checked, not the name it was given.
    const auto aside = *fs::directory_iterator(settingsFile().parent_path() / "Undecodable");
    EXPECT_EQ(contentOf(aside.path()), "[1,2,3]");
}

TEST_F(SettingsControllerTest, AnUnreadableFileAppliesNothingAndAFailedWriteIsLogged) {
    // A directory at the file's path can be neither read nor overwritten as a file. Unlike
    // permission bits, this works for a root user too.
    fs::create_directories(settingsFile());
    VLSettings::setEnableLogging(true);
    platform::CapturedLog log;
    testing::internal::CaptureStdout();
    startController();
    controller->loadSettingsFromDevice();
    // No redraw means nothing was applied, in contrast to the file that is not an object, where
    // the record is applied and one redraw follows.
    EXPECT_EQ(redraws, 0);
    controller->saveAppSettings();
    testing::internal::GetCapturedStdout();
    const auto messages = log.messages();
    const auto has = [&](const std::string& text) {
        return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("*** error loading"));
    EXPECT_TRUE(has("error saving"));
    EXPECT_TRUE(fs::is_directory(settingsFile()));
}

class SettingsControllerWithEngine : public ConductorFixture {
protected:
    testkit::PrivateHome home;
};

TEST_P(SettingsControllerWithEngine, SettingsReachTheEngineAndComeBackFromIt) {
    writeSettings(R"({"midiChannel":20,"omniMode":false,"velocityTaper":4,"pitchBendUpperSemitones":7,
                      "backgroundAudioOn":true,"midiCCs":[{"identifier":"pixtornvolumeControl","ccs":[7,11]}]})");
    SettingsStore store;
    SettingsController controller(store);
    // Must be set before loading, because loading is the step that hands the settings to the
    // conductor.
    controller.conductor = conductor;
    testing::internal::CaptureStdout();
    controller.loadOrCreateSettings();
    const auto out = testing::internal::GetCapturedStdout();
    // Channel 20 is limited to 15, and both the conductor and its instrument's core must have the
    // corrected number.
    EXPECT_EQ(conductor->midiChannelIn.load(), 15);
    EXPECT_EQ(conductor->instrument->core->channel, 15);
    EXPECT_NE(out.find("the setting midiChannel 20 is outside 0 to 15"), std::string::npos) << out;
    EXPECT_FALSE(conductor->omniMode.load());
    EXPECT_EQ(conductor->velocityTaper(), 4.0);
    EXPECT_EQ(conductor->pitchBendUpperSemitones, 7.0f);
    EXPECT_TRUE(conductor->backgroundAudioEnabled);
    const auto& parameters = conductor->allParameters();
    const auto volume = std::find_if(parameters.begin(), parameters.end(),
                                     [](const auto& p) { return p->identifier() == "pixtornvolumeControl"; });
    ASSERT_NE(volume, parameters.end());
    EXPECT_EQ((*volume)->midiControllers, (std::vector<std::uint8_t>{7, 11}));

    controller.updateAndSaveAppSettings();
    const auto stored = storedSettings();
    EXPECT_EQ(stored["midiChannel"], 15);
    EXPECT_EQ(stored["midiCCs"].size(), parameters.size());
    // The stored list follows the order of allParameters, so the distance from begin is also the
    // index in midiCCs.
    EXPECT_EQ(stored["midiCCs"][volume - parameters.begin()]["ccs"], nlohmann::json::array({7, 11}));
}

TEST_P(SettingsControllerWithEngine, AFirstStartStoresAnEmptyListForEveryParameter) {
    SettingsStore store;
    SettingsController controller(store);
    controller.conductor = conductor;
    controller.loadOrCreateSettings();
    const auto ccs = storedSettings()["midiCCs"];
    // Every parameter gets an entry, even with no controllers assigned, so the list is as long as
    // the parameter list and not empty.
    ASSERT_EQ(ccs.size(), 108u);
    for (const auto& entry : ccs) EXPECT_TRUE(entry["ccs"].empty());
}

INSTANTIATE_TEST_SUITE_P(Deliverables, SettingsControllerWithEngine, ::testing::Values(Deliverable::standalone),
                         deliverableName);
