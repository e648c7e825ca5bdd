/*
 * Checks that the host and sample halves of an audio time keep separate validity, survive a round
 * trip through AudioTimeStamp, and convert between seconds and host ticks with clamping at both
 * ends.
 */
#include "platform/avfaudio/AVAudioTime.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <gtest/gtest.h>

TEST(AVAudioTime, KeepsEachTimeWithItsOwnValidity) {
    struct Case { const char* name; AVAudioTime time; bool host, sample; std::uint32_t flags; };
    const Case cases[] = {
        {"none", AVAudioTime(), false, false, kAudioTimeStampNothingValid},
        {"host", AVAudioTime::withHostTime(500), true, false, kAudioTimeStampHostTimeValid},
        {"sample", AVAudioTime::withSampleTime(-20, 48000), false, true, kAudioTimeStampSampleTimeValid},
        {"both", AVAudioTime::withHostTime(500, 20, 48000), true, true, kAudioTimeStampSampleHostTimeValid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.isHostTimeValid(), c.host) << c.name;
        EXPECT_EQ(c.time.isSampleTimeValid(), c.sample) << c.name;
        const AudioTimeStamp stamp = c.time.audioTimeStamp();
        EXPECT_EQ(stamp.mFlags, c.flags) << c.name;
        // The sample rate is passed back in separately because the time stamp has no field for it.
        EXPECT_EQ(AVAudioTime(stamp, c.time.sampleRate()), c.time) << c.name;
    }
}

TEST(AVAudioTime, ReadsOnlyTheValidFieldsOfATimeStamp) {
    AudioTimeStamp stamp;
    // Filled in but not flagged as valid, so the time must report 0 and not 99.
    stamp.mHostTime = 99;
    stamp.mSampleTime = 1234;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AVAudioTime time(stamp, 44100);
    EXPECT_FALSE(time.isHostTimeValid());
    EXPECT_EQ(time.hostTime(), 0u);
    EXPECT_EQ(time.sampleTime(), 1234);
    EXPECT_EQ(time.sampleRate(), 44100.0);
    EXPECT_TRUE(stamp.sampleTimeValid());
    EXPECT_FALSE(stamp.hostTimeValid());
}

TEST(AVAudioTime, ConvertsBetweenSecondsAndHostTicksThroughTheTimebase) {
    EXPECT_EQ(AVAudioTime::hostTimeForSeconds(1.5), 1'500'000'000u);
    EXPECT_DOUBLE_EQ(AVAudioTime::secondsForHostTime(250'000'000), 0.25);
    // One tick is a nanosecond. Negative seconds clamp to 0 and huge ones to UINT64_MAX, since
    // converting an out-of-range double to an integer is undefined in C++.
    EXPECT_EQ(AVAudioTime::hostTimeForSeconds(-1), 0u);
    EXPECT_EQ(AVAudioTime::hostTimeForSeconds(1e300), UINT64_MAX);
}
