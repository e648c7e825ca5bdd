/*
 * Covers how VLSettings turns its switches into an audio session category with options, and how it
 * applies them. The fixture supplies a session that records each call and can be told to refuse or
 * raise on a chosen one, along with a log to read back. setSession() sets the category, the
 * haptics permission and the buffer duration and then activates; the cases compare the recorded
 * calls with that order and check which failures end it.
 */
#include "framework/Common/Internals/VLSettings.hpp"

#include "SettingsFixture.hpp"

namespace {
class VLSettingsSessionTest : public SettingsFixture {};
using Call = AVAudioSession::Call;
using Category = VLSettings::SessionCategory;

// Reduces the session's record to the kinds of call in the order they were made, so a test can
// compare a whole sequence at once.
std::vector<Call> callKinds(const AVAudioSession& session) {
    std::vector<Call> kinds;
    for (const auto& record : session.calls()) kinds.push_back(record.call);
    return kinds;
}

AVAudioSessionPortDescription port(const AVAudioSessionPort& type, const std::string& name, const std::string& uid) {
    AVAudioSessionPortDescription description;
    description.portType = type;
    description.portName = name;
    description.UID = uid;
    return description;
}
} // namespace

TEST_F(VLSettingsSessionTest, ComputedCategoryAndOptionsFollowTheSettings) {
    struct Case {
        const char* name;
        // The rows fill these flags by position, in the order in which the setters are called in
        // the loop.
        bool input, muted, mix, speaker, bluetooth, airPlay;
        // Zero leaves the choice to the bluetooth flag. Any other value takes the place of what
        // that flag would add.
        std::uint64_t bluetoothOptions;
        // Input decides first and gives playAndRecord even when muted playback is on. Without
        // input, muted playback gives playback and everything else ambient.
        Category category;
        std::uint64_t options;
    };
    // Mixing adds 0x1, the speaker 0x8, bluetooth 0x4 and 0x20, and AirPlay 0x40. With input and
    // all of them on, the sum is 0x6D. Without input only the mixing bit can appear.
    const Case cases[] = {
        {"defaults", false, false, true, false, false, false, 0, Category::ambient, 0x1},
        {"input", true, false, true, false, false, false, 0, Category::playAndRecord, 0x1},
        {"input and bluetooth", true, false, true, false, true, false, 0, Category::playAndRecord, 0x25},
        {"input, bluetooth, airplay, speaker", true, false, true, true, true, true, 0, Category::playAndRecord, 0x6D},
        {"bluetooth options win over bluetooth", true, false, true, false, true, false, 0x4, Category::playAndRecord, 0x5},
        {"input options need input", false, false, true, true, true, true, 0x4, Category::ambient, 0x1},
        {"no mixing, no input", false, false, false, false, false, false, 0, Category::ambient, 0x0},
        {"muted playback", false, true, true, false, false, false, 0, Category::playback, 0x1},
        {"muted playback with input", true, true, true, false, false, false, 0, Category::playAndRecord, 0x1},
        {"airplay alone", true, false, false, false, false, true, 0, Category::playAndRecord, 0x40},
    };
    for (const auto& c : cases) {
        // Every row sets all seven values, so nothing carries over from the row before.
        VLSettings::setAudioInputEnabled(c.input);
        VLSettings::setPlaybackWhileMuted(c.muted);
        VLSettings::setMixWithOthers(c.mix);
        VLSettings::setDefaultToSpeaker(c.speaker);
        VLSettings::setUseBluetooth(c.bluetooth);
        VLSettings::setAllowAirPlay(c.airPlay);
        VLSettings::setBluetoothOptions({c.bluetoothOptions});
        EXPECT_EQ(VLSettings::computedSessionCategory(), c.category) << c.name;
        EXPECT_EQ(VLSettings::computedSessionOptions().rawValue, c.options) << c.name;
    }
}

TEST_F(VLSettingsSessionTest, SessionCategoriesMapToThePlatformCategories) {
    struct Case { int raw; const AVAudioSessionCategory& platform; };
    // Raw values 1 and 5 both lead to solo ambient, so the mapping can't be reversed from the
    // platform category.
    const Case cases[] = {{0, AVAudioSessionCategoryAmbient},    {1, AVAudioSessionCategorySoloAmbient},
                          {2, AVAudioSessionCategoryPlayback},   {3, AVAudioSessionCategoryRecord},
                          {4, AVAudioSessionCategoryPlayAndRecord}, {5, AVAudioSessionCategorySoloAmbient},
                          {6, AVAudioSessionCategoryMultiRoute}};
    for (const auto& c : cases) {
        auto category = VLSettings::sessionCategoryFromRawValue(c.raw);
        ASSERT_TRUE(category.has_value()) << c.raw;
        EXPECT_EQ(VLSettings::avCategory(*category), c.platform) << c.raw;
        EXPECT_EQ(VLSettings::description(*category), c.platform) << c.raw;
    }
    // 7 and -1 lie just outside the valid range of 0 to 6.
    EXPECT_FALSE(VLSettings::sessionCategoryFromRawValue(7).has_value());
    EXPECT_FALSE(VLSettings::sessionCategoryFromRawValue(-1).has_value());
    EXPECT_EQ(VLSettings::description(Category::playback), "AVAudioSessionCategoryPlayback");
}

TEST_F(VLSettingsSessionTest, SetSessionRunsCategoryHapticsBufferAndActivationInOrder) {
    VLSettings::setSampleRate(48000);
    VLSettings::setBufferLength(VLSettings::BufferLength::samples256);
    VLSettings::setAllowHapticsAndSystemSoundsDuringRecording(true);
    // Starts the record afresh, so the sequence compared below comes from setSession() alone.
    session().clearCalls();

    // Raw value 5 is used on purpose, to show that the alias reaches the session as plain solo
    // ambient.
    auto soloAlias = *VLSettings::sessionCategoryFromRawValue(5);
    // Options passed in are used as they are, in place of those computed from the settings.
    ASSERT_TRUE(VLSettings::setSession(soloAlias, std::uint64_t{0x25}).has_value());
    EXPECT_EQ(callKinds(session()), (std::vector<Call>{Call::setCategory,
                                                       Call::setAllowHapticsAndSystemSoundsDuringRecording,
                                                       Call::setPreferredIOBufferDuration, Call::setActive}));
    EXPECT_EQ(session().category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_EQ(session().mode(), AVAudioSessionModeDefault);
    EXPECT_EQ(session().categoryOptions().rawValue, 0x25u);
    EXPECT_TRUE(session().allowHapticsAndSystemSoundsDuringRecording());
    // The buffer is set as a time and not as a sample count: 256 samples at 48000 Hz are about 5.3
    // ms.
    EXPECT_DOUBLE_EQ(session().preferredIOBufferDuration(), 256.0 / 48000.0);
    EXPECT_TRUE(session().isActive());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VLSettingsSessionTest, DisabledManagementMakesNoSessionCall) {
    VLSettings::setDisableAVAudioSessionCategoryManagement(true);
    // The first step is set to fail, so success here proves that it was never attempted.
    session().failCalls(Call::setCategory, Error("t", 1));
    EXPECT_TRUE(VLSettings::setSession(Category::playback, {}).has_value());
    EXPECT_TRUE(session().calls().empty());
    // Turning off category management skips the activation as well.
    EXPECT_FALSE(session().isActive());
}

TEST_F(VLSettingsSessionTest, SetSessionStopsAtTheFirstFailingStepWithItsError) {
    struct Case {
        const char* name;
        Call failing;
        // Chooses between an error that the call returns and an exception that it throws.
        bool raises;
        // The failing call is recorded too, so it is the last entry of each list.
        std::vector<Call> made;
        const char* messageStart;
    };
    // In the buffer row the duration is 1024 samples at 44100 Hz, about 0.0232 s. There is no
    // haptics row, because a refusal there doesn't end the sequence.
    const Case cases[] = {
        {"category error", Call::setCategory, false, {Call::setCategory},
         "Cannot set AVAudioSession Category to AVAudioSessionCategoryPlayback with options: "
         "AVAudioSessionCategoryOptions(rawValue: 1) refused"},
        {"category exception", Call::setCategory, true, {Call::setCategory},
         "Cannot set AVAudioSession Category to AVAudioSessionCategoryPlayback with options: "
         "AVAudioSessionCategoryOptions(rawValue: 1) raised"},
        {"buffer duration", Call::setPreferredIOBufferDuration, false,
         {Call::setCategory, Call::setAllowHapticsAndSystemSoundsDuringRecording, Call::setPreferredIOBufferDuration},
         "Cannot set Preferred IO Buffer Duration to 0.023219954648526078 ( = 1024 samples) due to refused"},
        {"activation", Call::setActive, false,
         {Call::setCategory, Call::setAllowHapticsAndSystemSoundsDuringRecording, Call::setPreferredIOBufferDuration,
          Call::setActive},
         "Cannot set AVAudioSession.setActive to true Error Domain=test Code=9 \"refused\""},
    };
    for (const auto& c : cases) {
        // Clears the failure set up by the previous row as well as the recorded calls, so each row
        // fails only at its own step.
        session().reset();
        log.clear();
        const Error refusal = Error::withDescription("test", 9, "refused");
        if (c.raises) {
            session().raiseOnCalls(c.failing, NSException(NSInternalInconsistencyException, "raised"));
        } else {
            session().failCalls(c.failing, refusal);
        }
        auto result = VLSettings::setSession(Category::playback, AVAudioSessionCategoryOptions::mixWithOthers());
        ASSERT_FALSE(result.has_value()) << c.name;
        // An exception is turned into an error of the framework's own domain, while a refusal
        // comes back unchanged.
        if (c.raises) {
            EXPECT_EQ(result.error().domain, "org.velora.framework.error") << c.name;
        } else {
            EXPECT_EQ(result.error(), refusal) << c.name;
        }
        EXPECT_EQ(callKinds(session()), c.made) << c.name;
        EXPECT_FALSE(session().isActive()) << c.name;
        auto entries = log.entries();
        // A failure is logged once, by the step that failed, and not again on the way out.
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].category, "settings");
        EXPECT_EQ(entries[0].type, OSLogType::error);
        EXPECT_NE(entries[0].message.find(std::string("setSession:")), std::string::npos) << entries[0].message;
        // The colon in front ties the text to the start of the message, right after the line
        // number, without the test having to know that number.
        EXPECT_NE(entries[0].message.find(std::string(":") + c.messageStart), std::string::npos)
            << c.name << ": " << entries[0].message;
    }
}

TEST_F(VLSettingsSessionTest, ARefusedHapticsPermissionIsLoggedAndTheSetUpGoesOn) {
    // This is the one step that may fail without ending the set-up: the error goes to the log, and
    // the later steps up to activation still run.
    session().failCalls(Call::setAllowHapticsAndSystemSoundsDuringRecording, Error::withDescription("t", 3, "no"));
    ASSERT_TRUE(VLSettings::setSession(Category::ambient, {}).has_value());
    EXPECT_TRUE(session().isActive());
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(":Could not allow haptics: Error Domain=t Code=3 \"no\""), std::string::npos);
}

TEST_F(VLSettingsSessionTest, FailuresAreReportedEvenWhileLoggingIsOff) {
    VLSettings::setEnableLogging(false);
    // With the log silent, the returned result is the caller's only sign of the failure.
    session().failCalls(Call::setActive, Error("t", 4));
    EXPECT_FALSE(VLSettings::setSession(Category::ambient, {}).has_value());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VLSettingsSessionTest, IOBufferDurationReadsTheSessionAndAssignsItsPreferredValue) {
    // Writing changes the preferred duration, while reading asks for the actual one. The two agree
    // only until the hardware settles on another value.
    VLSettings::setIOBufferDuration(0.005);
    EXPECT_EQ(session().preferredIOBufferDuration(), 0.005);
    EXPECT_EQ(VLSettings::ioBufferDuration(), 0.005);
    // The hardware now differs from the preferred 0.005, and the reading follows the hardware.
    session().setHardwareIOBufferDuration(0.0058);
    EXPECT_EQ(VLSettings::ioBufferDuration(), 0.0058);

    session().failCalls(Call::setPreferredIOBufferDuration, Error::withDescription("t", 5, "busy"));
    VLSettings::setIOBufferDuration(0.01);
    // The refused 0.01 leaves the earlier preference in place. The setter returns nothing, so the
    // log is where the failure shows.
    EXPECT_EQ(session().preferredIOBufferDuration(), 0.005);
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(":Could not set the preferred IO buffer duration to 0.01: Error Domain=t Code=5"),
              std::string::npos)
        << messages[0];
}

TEST_F(VLSettingsSessionTest, HeadphonesHandsFreeAndA2DPOutputsCountAsHeadphones) {
    struct Case { AVAudioSessionPort type; bool plugged; };
    const Case cases[] = {{AVAudioSessionPortHeadphones, true},  {AVAudioSessionPortBluetoothHFP, true},
                          {AVAudioSessionPortBluetoothA2DP, true}, {AVAudioSessionPortBuiltInSpeaker, false},
                          {AVAudioSessionPortLineOut, false},    {AVAudioSessionPortBluetoothLE, false}};
    for (const auto& c : cases) {
        AVAudioSessionRouteDescription route;
        // The speaker comes first in each route, so headphones have to be found among all outputs
        // and not just in the first.
        route.outputs.push_back(port(AVAudioSessionPortBuiltInSpeaker, "Speaker", "spk"));
        route.outputs.push_back(port(c.type, "Out", "out"));
        session().setRoute(route);
        EXPECT_EQ(VLSettings::headPhonesPlugged(), c.plugged) << c.type;
    }
    // A route without outputs counts as no headphones.
    session().setRoute({});
    EXPECT_FALSE(VLSettings::headPhonesPlugged());
}
