/*
 * Drives an in-memory audio session and checks the state it reports against the calls made on it.
 * A test acts as the app through the setters, and as the device through calls such as
 * setHardwareSampleRate, setAvailableInputs and setRoute. Calls are logged with their arguments
 * and outcome, so refused ones can be inspected too. Failures and exceptions are armed per kind of
 * call and stay armed until cleared or reset. Route changes travel through the shared default
 * notification center.
 */
#include "platform/avfaudio/AVAudioSession.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using Call = AVAudioSession::Call;

// Gives the port the built-in microphone type whatever its name, so tests tell ports apart by name
// and UID. Leaving out `sources` yields an empty optional, which is not the same as an empty list.
AVAudioSessionPortDescription port(const std::string& name, const std::string& uid,
                                   std::optional<std::vector<AVAudioSessionDataSourceDescription>> sources = {}) {
    AVAudioSessionPortDescription p;
    p.portType = AVAudioSessionPortBuiltInMic;
    p.portName = name;
    p.UID = uid;
    p.dataSources = std::move(sources);
    return p;
}
} // namespace

TEST(AVAudioSession, ANewSessionIsInactiveSoloAmbientWithASpeakerAndNoInputs) {
    AVAudioSession session;
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(session.preferredSampleRate(), 0.0);
    EXPECT_EQ(session.sampleRate(), 44100.0);
    // 1024 frames at 44100 Hz, about 23.2 ms.
    EXPECT_DOUBLE_EQ(session.ioBufferDuration(), 1024.0 / 44100.0);
    ASSERT_EQ(session.currentRoute().outputs.size(), 1u);
    EXPECT_EQ(session.currentRoute().outputs[0].portType, AVAudioSessionPortBuiltInSpeaker);
    // The list is present but empty; the absent list is a separate state, reached by setting
    // std::nullopt.
    ASSERT_TRUE(session.availableInputs().has_value());
    EXPECT_TRUE(session.availableInputs()->empty());
}

TEST(AVAudioSession, RecordsEveryChangingCallWithItsArguments) {
    AVAudioSession session;
    ASSERT_TRUE(session.setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptions::mixWithOthers()));
    ASSERT_TRUE(session.setPreferredSampleRate(48000));
    ASSERT_TRUE(session.setPreferredIOBufferDuration(0.005));
    ASSERT_TRUE(session.setAllowHapticsAndSystemSoundsDuringRecording(true));
    ASSERT_TRUE(session.setActive(true));
    // Arguments are logged as text. The options appear as their raw value, here 1 for
    // mixWithOthers, and the mode reads as the default because the call named none.
    const std::vector<AVAudioSession::CallRecord> expected = {
        {Call::setCategory, "AVAudioSessionCategoryPlayback AVAudioSessionModeDefault 1", true},
        {Call::setPreferredSampleRate, "48000.0", true},
        {Call::setPreferredIOBufferDuration, "0.005", true},
        {Call::setAllowHapticsAndSystemSoundsDuringRecording, "true", true},
        {Call::setActive, "true 0", true},
    };
    EXPECT_EQ(session.calls(), expected);
    EXPECT_EQ(session.sampleRate(), 48000.0);
    // The device's rate wins over the preference: sampleRate() drops to 44100 while the preferred
    // 48000 is kept.
    session.setHardwareSampleRate(44100);
    EXPECT_EQ(session.sampleRate(), 44100.0);
    EXPECT_EQ(session.preferredSampleRate(), 48000.0);
}

TEST(AVAudioSession, AFailingCallChangesNothingAndFailsUntilCleared) {
    AVAudioSession session;
    const Error refusal = Error::withDescription("test", 1, "refused");
    // An armed failure is not used up by the first call, so the second setActive below is refused
    // as well.
    session.failCalls(Call::setActive, refusal);
    auto result = session.setActive(true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), refusal);
    EXPECT_FALSE(session.isActive());
    EXPECT_FALSE(session.setActive(true).has_value());
    EXPECT_FALSE(session.calls(Call::setActive).back().succeeded);
    session.clearFailure(Call::setActive);
    EXPECT_TRUE(session.setActive(true).has_value());
    EXPECT_TRUE(session.isActive());
    // Two refused calls and one accepted one: refusals stay in the log, marked as not succeeded.
    EXPECT_EQ(session.calls(Call::setActive).size(), 3u);
}

TEST(AVAudioSession, ACallCanBeMadeToRaiseThePlatformException) {
    AVAudioSession session;
    session.raiseOnCalls(Call::setCategory, NSException(NSGenericException, "no category"));
    EXPECT_THROW((void)session.setCategory(AVAudioSessionCategoryRecord, {}), NSException);
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    // reset() also disarms the exception, so the same call goes through afterwards.
    session.reset();
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryRecord, {}).has_value());
}

TEST(AVAudioSession, RefusesRatesAndDurationsThatAreNotPositiveNumbers) {
    AVAudioSession session;
    // NaN compares false with everything, so a plain `value <= 0` check would let it pass, and
    // infinity is positive but not finite.
    const double bad[] = {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        EXPECT_FALSE(session.setPreferredSampleRate(value).has_value()) << value;
        EXPECT_FALSE(session.setPreferredIOBufferDuration(value).has_value()) << value;
    }
    EXPECT_EQ(session.preferredSampleRate(), 0.0);
    EXPECT_EQ(session.preferredIOBufferDuration(), 0.0);
}

TEST(AVAudioSession, PreferredInputAndDataSourceComeFromTheAvailableInputs) {
    AVAudioSession session;
    const std::vector<AVAudioSessionDataSourceDescription> sources = {{1, "Front"}, {2, "Back"}};
    session.setAvailableInputs(std::vector{port("Mic", "ID1", sources), port("Headset", "ID2")});

    // ID9 is not among the available inputs, so the port is refused and no preference is stored.
    EXPECT_FALSE(session.setPreferredInput(port("Other", "ID9")).has_value());
    EXPECT_FALSE(session.preferredInput().has_value());

    // This port carries no data sources, unlike the listed one, yet it is accepted, so the match
    // cannot depend on whole-port equality.
    ASSERT_TRUE(session.setPreferredInput(port("Mic", "ID1")).has_value());
    EXPECT_EQ(session.preferredInput()->UID, "ID1");
    ASSERT_EQ(session.currentRoute().inputs.size(), 1u);
    ASSERT_TRUE(session.setInputDataSource(AVAudioSessionDataSourceDescription{2, "Back"}).has_value());
    EXPECT_EQ(session.inputDataSource()->dataSourceName, "Back");
    // The selection also shows in the listed input, not just through inputDataSource().
    EXPECT_EQ(session.availableInputs()->front().selectedDataSource->dataSourceName, "Back");
    EXPECT_FALSE(session.setInputDataSource(AVAudioSessionDataSourceDescription{7, "Top"}).has_value());
    EXPECT_EQ(session.inputDataSource()->dataSourceName, "Back");

    session.setAvailableInputs(std::nullopt);
    EXPECT_FALSE(session.availableInputs().has_value());
}

TEST(AVAudioSession, ANewRouteIsAnnouncedWithItsReason) {
    AVAudioSession session;
    std::optional<AVAudioSessionRouteChangeReason> reason;
    auto center = NotificationCenter::defaultCenter();
    // The callback writes to a local through a reference while the center outlives the test, so
    // the observer has to be removed before `reason` goes out of scope. It also has to run before
    // setRoute returns for the value to be seen.
    auto token = center->addObserver(AVAudioSessionRouteChangeNotification, [&](const Notification& n) {
        if (auto r = n.userInfoValue<AVAudioSessionRouteChangeReason>(AVAudioSessionRouteChangeReasonKey)) reason = *r;
    });
    AVAudioSessionRouteDescription route;
    route.outputs.push_back(port("Phones", "HP"));
    session.setRoute(route, AVAudioSessionRouteChangeReason::newDeviceAvailable);
    center->removeObserver(token);
    EXPECT_EQ(reason, AVAudioSessionRouteChangeReason::newDeviceAvailable);
    EXPECT_EQ(session.currentRoute(), route);
}

TEST(AVAudioSessionCategoryOptions, CombineTestAndPrintTheirRawBits) {
    using O = AVAudioSessionCategoryOptions;
    const O options = O::mixWithOthers() | O::allowBluetooth() | O::allowBluetoothA2DP();
    // 0x25 is 1 + 4 + 32, one bit for each of the three options; the description prints the same
    // value in decimal, 37.
    EXPECT_EQ(options.rawValue, 0x25u);
    EXPECT_TRUE(options.contains(O::allowBluetooth()));
    EXPECT_FALSE(options.contains(O::allowAirPlay()));
    EXPECT_EQ((options & O::allowAirPlay()).rawValue, 0u);
    EXPECT_TRUE(O{}.isEmpty());
    EXPECT_FALSE(O{}.isNotEmpty());
    EXPECT_EQ(options.description(), "AVAudioSessionCategoryOptions(rawValue: 37)");
}

TEST(AVAudioSession, AFixedPeriodRefusesBufferDurationsUntilItIsLifted) {
    AVAudioSession session;
    ASSERT_TRUE(session.setPreferredIOBufferDuration(0.005));
    // The text given here is the reason that callers later find in the error's description.
    session.setIOBufferDurationFixed("the JACK server runs at 256 frames a period");
    const auto refused = session.setPreferredIOBufferDuration(0.01);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().localizedDescription().find("256 frames a period"), std::string::npos);
    EXPECT_EQ(session.preferredIOBufferDuration(), 0.005);
    // The refused request is logged next to the accepted one, so the second record holds the
    // failure.
    ASSERT_EQ(session.calls(Call::setPreferredIOBufferDuration).size(), 2u);
    EXPECT_FALSE(session.calls(Call::setPreferredIOBufferDuration)[1].succeeded);
    // The period the device runs at is no change, so it is taken.
    session.setHardwareSampleRate(48000);
    session.setHardwareIOBufferDuration(256 / 48000.0);
    EXPECT_TRUE(session.setPreferredIOBufferDuration(256 / 48000.0));
    // 256 / 44100 s is about 5.80 ms against the device's 5.33 ms, and counts as the same period
    // of 256 frames. 512 / 44100 s, about 11.6 ms, does not.
    EXPECT_TRUE(session.setPreferredIOBufferDuration(256 / 44100.0));
    EXPECT_FALSE(session.setPreferredIOBufferDuration(512 / 44100.0));
    session.setIOBufferDurationFixed(std::nullopt);
    EXPECT_TRUE(session.setPreferredIOBufferDuration(0.01));
    EXPECT_EQ(session.preferredIOBufferDuration(), 0.01);
}
