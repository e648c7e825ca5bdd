/*
 * Checks the shared audio settings through their static getters and setters. Most tests change a
 * setting, then compare three places: the value the setting reports, the calls that reached the
 * audio session, and the lines written to the log. The session can be told to refuse or to throw,
 * which shows that a setting keeps its new value even when the session does not follow. The tests
 * at the end need no fixture, because they check pure mappings: raw values to buffer lengths and
 * ramp types, the ramp curves, and the background audio lookup in a property list.
 */
#include "framework/Common/Internals/VLSettings.hpp"

#include "SettingsFixture.hpp"

#include <cmath>
#include <numbers>

namespace {
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class VLSettingsTest : public SettingsFixture {};
using Call = AVAudioSession::Call;
} // namespace

// Pins the value of each setting before a test touches it. Changing a default in the settings
// means changing it here too.
TEST_F(VLSettingsTest, EverySettingStartsAtItsDefault) {
    EXPECT_EQ(VLSettings::audioFormat().sampleRate(), 44100.0);
    EXPECT_EQ(VLSettings::audioFormat().channelCount(), 2u);
    EXPECT_TRUE(VLSettings::audioFormat().isStandard());
    EXPECT_EQ(VLSettings::audioFormat(), VLSettings::defaultAudioFormat());
    EXPECT_EQ(VLSettings::bufferLength().samplesCount(), 1024u);
    // The duration is derived, 1024 samples / 44100 Hz, or about 23.2 ms, so it is compared with
    // rounding tolerance. The ramp duration below is a plain constant and is compared exactly.
    EXPECT_DOUBLE_EQ(VLSettings::bufferLength().duration(), 1024.0 / 44100.0);
    EXPECT_EQ(VLSettings::recordingBufferLength(), VLSettings::BufferLength::samples1024);
    EXPECT_EQ(VLSettings::rampDuration(), 0.0002);
    EXPECT_FALSE(VLSettings::audioInputEnabled());
    EXPECT_FALSE(VLSettings::notificationsEnabled());
    EXPECT_FALSE(VLSettings::fixTruncatedRecordings());
    // Logging, both change handlers and mixing with others are the flags that start switched on;
    // the other flags here start off.
    EXPECT_TRUE(VLSettings::enableLogging());
    EXPECT_FALSE(VLSettings::allowHapticsAndSystemSoundsDuringRecording());
    EXPECT_FALSE(VLSettings::disableAVAudioSessionCategoryManagement());
    EXPECT_FALSE(VLSettings::disableAudioSessionDeactivationOnStop());
    EXPECT_TRUE(VLSettings::enableRouteChangeHandling());
    EXPECT_TRUE(VLSettings::enableCategoryChangeHandling());
    EXPECT_FALSE(VLSettings::playbackWhileMuted());
    EXPECT_TRUE(VLSettings::mixWithOthers());
    EXPECT_FALSE(VLSettings::defaultToSpeaker());
    EXPECT_FALSE(VLSettings::useBluetooth());
    EXPECT_FALSE(VLSettings::allowAirPlay());
    EXPECT_TRUE(VLSettings::bluetoothOptions().isEmpty());
    EXPECT_FALSE(VLSettings::enableEchoCancellation());
}

// Rate and channel count live in one format value, so setting one has to rebuild the format
// without losing the other.
TEST_F(VLSettingsTest, SampleRateAndChannelCountReplaceTheFormatKeepingTheOtherValue) {
    VLSettings::setSampleRate(48000);
    EXPECT_EQ(VLSettings::audioFormat().sampleRate(), 48000.0);
    EXPECT_EQ(VLSettings::channelCount(), 2u);
    EXPECT_EQ(VLSettings::bufferLength(), VLSettings::BufferLength::samples1024);
    // The buffer length holds a sample count, not a time. The same 1024 samples now last 1024 /
    // 48000 s, about 21.3 ms, instead of 23.2 ms.
    EXPECT_DOUBLE_EQ(VLSettings::bufferLength().duration(), 1024.0 / 48000.0);

    VLSettings::setChannelCount(1);
    EXPECT_EQ(VLSettings::audioFormat(), *AVAudioFormat::standardFormat(48000, 1));
    // The default must stay 44100 Hz stereo after the current format has changed, or restoring
    // defaults would bring back the wrong format.
    EXPECT_EQ(VLSettings::defaultAudioFormat(), *AVAudioFormat::standardFormat(44100, 2));
}

// Setting the channel count also replaces the whole format, so the session is asked again for
// 48000 although the rate is unchanged. That is why three assignments give three calls with only
// two different rates.
TEST_F(VLSettingsTest, EveryFormatAssignmentAsksTheSessionForItsRate) {
    VLSettings::setSampleRate(48000);
    VLSettings::setChannelCount(1);
    VLSettings::setAudioFormat(*AVAudioFormat::standardFormat(96000, 2));
    auto calls = session().calls(Call::setPreferredSampleRate);
    // An assertion, not an expectation, because the lines below index the list and would read past
    // its end if a call were missing.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments, "48000.0");
    EXPECT_EQ(calls[1].arguments, "48000.0");
    EXPECT_EQ(calls[2].arguments, "96000.0");
    EXPECT_EQ(session().preferredSampleRate(), 96000.0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VLSettingsTest, ARefusedSampleRateKeepsTheFormatAndLogsOneMessageUnlessLoggingIsOff) {
    session().failCalls(Call::setPreferredSampleRate, Error::withDescription("test", 1, "refused"));
    VLSettings::setSampleRate(22050);
    // The setting records what the app asked for, not what the session granted, so the two can
    // differ after a refusal.
    EXPECT_EQ(VLSettings::sampleRate(), 22050.0);
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "settings");
    EXPECT_EQ(entries[0].type, OSLogType::error);
    // Only the middle of the message is pinned. The text before the colon and after the opening
    // bracket may change without breaking this test.
    EXPECT_NE(entries[0].message.find(":Could not set preferred sample rate to 22050.0 refused ("), std::string::npos)
        << entries[0].message;

    // Drops the message of the first refusal, so that the empty log below speaks for the second
    // change alone.
    log.clear();
    VLSettings::setEnableLogging(false);
    VLSettings::setSampleRate(32000);
    EXPECT_EQ(VLSettings::sampleRate(), 32000.0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VLSettingsTest, ASessionExceptionDuringAFormatChangeIsLoggedNotThrown) {
    // Here the session throws instead of returning an error. Both routes must end in the same log
    // text, with the exception's reason in the place of the error's description.
    session().raiseOnCalls(Call::setPreferredSampleRate, NSException(NSGenericException, "rate locked"));
    EXPECT_NO_THROW(VLSettings::setSampleRate(96000));
    EXPECT_EQ(VLSettings::sampleRate(), 96000.0);
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Could not set preferred sample rate to 96000.0 rate locked"), std::string::npos);
}

// Each case spoils one value and leaves the other at its default. NaN needs its own case because
// every ordered comparison with it is false, so a check such as rate <= 0 would let it through.
TEST_F(VLSettingsTest, AFormatThePlatformCannotMakeBecomesTheEmptyFormat) {
    struct Case { const char* name; double rate; AVAudioChannelCount channels; };
    const Case cases[] = {{"zero rate", 0, 2}, {"negative rate", -44100, 2}, {"no channels", 44100, 0},
                          {"not a number", std::nan(""), 2}};
    for (const auto& c : cases) {
        // Without this the empty format left by one case would carry over, and the next case could
        // pass without its setter doing anything.
        VLSettings::restoreDefaults();
        // A channel count of zero marks the case that goes through the channel setter; the others
        // go through the rate setter.
        if (c.channels == 0) {
            VLSettings::setChannelCount(0);
        } else {
            VLSettings::setSampleRate(c.rate);
        }
        EXPECT_EQ(VLSettings::audioFormat(), AVAudioFormat()) << c.name;
    }
}

// The first assignment succeeds and brings the session to true. The second is refused, so the
// setting turns false while the session stays true, and only the refusal is logged.
TEST_F(VLSettingsTest, HapticsPermissionGoesToTheSessionOnEveryAssignment) {
    VLSettings::setAllowHapticsAndSystemSoundsDuringRecording(true);
    EXPECT_TRUE(session().allowHapticsAndSystemSoundsDuringRecording());
    session().failCalls(Call::setAllowHapticsAndSystemSoundsDuringRecording, Error::withDescription("t", 2, "no"));
    VLSettings::setAllowHapticsAndSystemSoundsDuringRecording(false);
    EXPECT_FALSE(VLSettings::allowHapticsAndSystemSoundsDuringRecording());
    EXPECT_TRUE(session().allowHapticsAndSystemSoundsDuringRecording());
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(":Could not set allow haptics to false no ("), std::string::npos) << messages[0];
}

// The loop runs past both ends of the valid range to catch an off-by-one limit. Raw value 5 gives
// 1 << 5 = 32 samples and 12 gives 4096; 4 and 13 must give no value.
TEST(VLSettingsBufferLength, RawValuesFiveToTwelveMeanTwoToThatPowerSamples) {
    for (int raw = 0; raw <= 16; ++raw) {
        auto length = VLSettings::BufferLength::fromRawValue(raw);
        if (raw < 5 || raw > 12) {
            EXPECT_FALSE(length.has_value()) << raw;
            continue;
        }
        ASSERT_TRUE(length.has_value()) << raw;
        EXPECT_EQ(length->rawValue(), raw);
        EXPECT_EQ(length->samplesCount(), 1u << raw);
    }
    EXPECT_FALSE(VLSettings::BufferLength::fromRawValue(-1).has_value());
    EXPECT_EQ(VLSettings::BufferLength::samples32.samplesCount(), 32u);
    EXPECT_EQ(VLSettings::BufferLength::samples4096.samplesCount(), 4096u);
    EXPECT_LT(VLSettings::BufferLength::samples256, VLSettings::BufferLength::samples512);
    // The hash is that of the raw value, not of the sample count: 64 is 2 to the power 6, so it
    // equals the hash of 6.
    EXPECT_EQ(std::hash<VLSettings::BufferLength>()(VLSettings::BufferLength::samples64), std::hash<int>()(6));
}

TEST(VLSettingsRampType, RawValuesZeroToThreeSelectTheCurves) {
    EXPECT_EQ(VLSettings::rampTypeFromRawValue(0), VLSettings::RampType::linear);
    EXPECT_EQ(VLSettings::rampTypeFromRawValue(3), VLSettings::RampType::sCurve);
    EXPECT_FALSE(VLSettings::rampTypeFromRawValue(4).has_value());
    EXPECT_FALSE(VLSettings::rampTypeFromRawValue(-1).has_value());

    using R = VLSettings::RampType;
    // About 0.7071, the midpoint of a quarter sine. A falling exponential and a rising logarithmic
    // ramp share it.
    const double halfSine = std::sin(std::numbers::pi / 4);
    struct Case { R type; bool rising; double x; double expected; };
    // The rising exponential points fit 0.01^(1 - x): 0.01 at 0, 0.1 at 0.5 and 1 at 1, so it does
    // not start from silence. The falling logarithmic ramp has the same midpoint, 0.1, which shows
    // how the two types swap curves with the direction.
    const Case cases[] = {
        {R::linear, true, 0.25, 0.25},       {R::linear, false, 0.25, 0.25},
        {R::exponential, true, 0.0, 0.01},   {R::exponential, true, 0.5, 0.1},  {R::exponential, true, 1.0, 1.0},
        {R::exponential, false, 0.5, halfSine}, {R::logarithmic, true, 0.5, halfSine},
        {R::logarithmic, false, 0.5, 0.1},   {R::sCurve, true, 0.5, 0.5},       {R::sCurve, false, 0.0, 0.0},
        {R::sCurve, true, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        // The curves come from floating-point functions, so the last digits may differ from the
        // written values.
        EXPECT_NEAR(VLSettings::rampCurve(c.type, c.x, c.rising), c.expected, 1e-12)
            << "type " << static_cast<int>(c.type) << " rising " << c.rising << " x " << c.x;
    }
}

TEST(VLSettingsBackgroundAudio, OnlyAListOfStringsContainingAudioCounts) {
    struct Case { const char* name; std::optional<PropertyListDictionary> info; bool expected; };
    // The last two cases set the type rules. A bare text "audio" is not a list, and one number
    // spoils the whole list even though "audio" stands before it.
    const Case cases[] = {
        {"no dictionary", std::nullopt, false},
        {"no key", PropertyListDictionary{{"CFBundleIdentifier", "org.example"}}, false},
        {"audio listed", PropertyListDictionary{{"UIBackgroundModes", PropertyListArray{"fetch", "audio"}}}, true},
        {"audio missing", PropertyListDictionary{{"UIBackgroundModes", PropertyListArray{"fetch"}}}, false},
        {"a text, not a list", PropertyListDictionary{{"UIBackgroundModes", "audio"}}, false},
        {"a list with a number", PropertyListDictionary{{"UIBackgroundModes", PropertyListArray{"audio", 3}}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(VLSettings::declaresBackgroundAudio(c.info), c.expected) << c.name;
    // The main bundle of this test program declares nothing.
    EXPECT_FALSE(VLSettings::appSupportsBackgroundAudio());
}
