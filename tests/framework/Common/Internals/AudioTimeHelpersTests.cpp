/*
 * Checks arithmetic on audio times, which may carry a host time in ticks, a sample time with its
 * rate, both, or neither. The cases cover moving a time by seconds, measuring the seconds between
 * two times, filling in a missing half from an anchor, and converting between ticks and seconds.
 * One tick is one nanosecond here, so the literals read as seconds times 1'000'000'000. Times are
 * plain values compared as a whole, and the tests share no state.
 */
#include "framework/Common/Internals/AudioTimeHelpers.hpp"

#include "platform/foundation/HostClock.hpp"

#include <gtest/gtest.h>

TEST(AudioTimeHelpers, TicksAreNanosecondsOnThisHost) {
    EXPECT_DOUBLE_EQ(hostTicksToSeconds(), 1e-9);
    const auto before = mach_absolute_time();
    const auto now = audioTimeNow();
    EXPECT_TRUE(now.isHostTimeValid());
    EXPECT_FALSE(now.isSampleTimeValid());
    // The comparison allows equality because two reads of the clock may fall on the same tick.
    EXPECT_GE(now.hostTime(), before);
}

TEST(AudioTimeHelpers, OffsetMovesEachValidTime) {
    struct Case { const char* name; AVAudioTime time; double seconds; AVAudioTime expected; };
    // Seconds become frames by multiplying by the rate: 1000 + 1 * 44100 = 45100. A fraction of a
    // frame is dropped, so 0.00001 s, which is 0.441 frames, moves nothing. A time with both
    // halves moves both, and one with neither comes back unchanged.
    const Case cases[] = {
        {"sample forward", AVAudioTime::withSampleTime(1000, 44100), 1, AVAudioTime::withSampleTime(45100, 44100)},
        {"sample back", AVAudioTime::withSampleTime(1000, 44100), -1, AVAudioTime::withSampleTime(-43100, 44100)},
        {"sample truncated", AVAudioTime::withSampleTime(0, 44100), 0.00001, AVAudioTime::withSampleTime(0, 44100)},
        {"host", AVAudioTime::withHostTime(1'000'000'000), 0.5, AVAudioTime::withHostTime(1'500'000'000)},
        {"host back", AVAudioTime::withHostTime(1'000'000'000), -0.25, AVAudioTime::withHostTime(750'000'000)},
        {"both", AVAudioTime::withHostTime(100, 10, 48000), 1, AVAudioTime::withHostTime(1'000'000'100, 48010, 48000)},
        {"neither", AVAudioTime(), 3, AVAudioTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(offset(c.time, c.seconds), c.expected) << c.name;
}

TEST(AudioTimeHelpers, IntegerSecondsAddLikeDoublesAndSubtractingAddsTheNegation) {
    const auto time = AVAudioTime::withHostTime(5'000'000'000, 1000, 48000);
    EXPECT_EQ(time + 2, time + 2.0);
    EXPECT_EQ(time + std::int64_t{2}, time + 2.0);
    EXPECT_EQ(time - 2, time + -2.0);
    EXPECT_EQ(time - 1.5, offset(time, -1.5));
    EXPECT_EQ(time - std::int64_t{3}, time + -3.0);
}

TEST(AudioTimeHelpers, IntervalsCompareByHostThenBySampleTimes) {
    const auto a = AVAudioTime::withSampleTime(48000, 48000);
    const auto b = AVAudioTime::withSampleTime(0, 48000);
    EXPECT_EQ(timeIntervalSince(a, b), 1.0);
    EXPECT_EQ(timeIntervalSince(b, a), -1.0);
    EXPECT_EQ(timeIntervalSince(AVAudioTime::withHostTime(3'000'000'000), AVAudioTime::withHostTime(1'000'000'000)), 2.0);
    EXPECT_EQ(timeIntervalSince(AVAudioTime::withHostTime(1'000'000'000), AVAudioTime::withHostTime(3'000'000'000)), -2.0);
    // One time has only ticks and the other only samples, and neither has both to link the two
    // clocks, so there is no interval to report.
    EXPECT_FALSE(timeIntervalSince(AVAudioTime::withHostTime(5), AVAudioTime::withSampleTime(5, 44100)).has_value());
    EXPECT_FALSE(timeIntervalSince(AVAudioTime(), AVAudioTime()).has_value());
}

TEST(AudioTimeHelpers, IntervalsCompleteAMissingTimeFromTheOneWithBoth) {
    const auto anchor = AVAudioTime::withHostTime(10'000'000'000, 0, 48000);
    const auto sampleOnly = AVAudioTime::withSampleTime(24000, 48000);
    // The anchor ties sample 0 to 10 s of host time, so sample 24000 at 48000 Hz lies 0.5 s after
    // it. The result is first argument minus second, hence the negative sign.
    EXPECT_DOUBLE_EQ(*timeIntervalSince(anchor, sampleOnly), -0.5);
    EXPECT_DOUBLE_EQ(*timeIntervalSince(sampleOnly, anchor), 0.5);
    const auto hostOnly = AVAudioTime::withHostTime(12'000'000'000);
    EXPECT_DOUBLE_EQ(*timeIntervalSince(hostOnly, anchor), 2.0);
}

TEST(AudioTimeHelpers, ExtrapolationFillsTheMissingTimeOnlyFromACompleteAnchorAtTheSameRate) {
    const auto anchor = AVAudioTime::withHostTime(1'000'000'000, 100, 48000);
    struct Case { const char* name; AVAudioTime time; AVAudioTime anchor; AVAudioTime expected; };
    // With ticks known, the sample time is the anchor's plus elapsed seconds times the rate: 0.5 *
    // 48000 + 100 = 24100. This direction rounds, unlike offset: 10'417 ns is 0.500016 frames and
    // gives 101. With samples known, 48100 - 100 frames make one second, so the host time is
    // 2'000'000'000. A different rate or an incomplete anchor leaves the time as it was.
    const Case cases[] = {
        {"host only", AVAudioTime::withHostTime(1'500'000'000), anchor, AVAudioTime::withHostTime(1'500'000'000, 24100, 48000)},
        {"host before anchor", AVAudioTime::withHostTime(500'000'000), anchor, AVAudioTime::withHostTime(500'000'000, -23900, 48000)},
        {"host rounds half away", AVAudioTime::withHostTime(1'000'010'417), anchor, AVAudioTime::withHostTime(1'000'010'417, 101, 48000)},
        {"sample only", AVAudioTime::withSampleTime(48100, 48000), anchor, AVAudioTime::withHostTime(2'000'000'000, 48100, 48000)},
        {"sample at another rate", AVAudioTime::withSampleTime(44100, 44100), anchor, AVAudioTime::withSampleTime(44100, 44100)},
        {"already complete", AVAudioTime::withHostTime(7, 8, 48000), anchor, AVAudioTime::withHostTime(7, 8, 48000)},
        {"anchor missing its sample time", AVAudioTime::withHostTime(7), AVAudioTime::withHostTime(1), AVAudioTime::withHostTime(7)},
        {"neither", AVAudioTime(), anchor, AVAudioTime()},
    };
    for (const auto& c : cases) EXPECT_EQ(extrapolateTimeShimmed(c.time, c.anchor), c.expected) << c.name;
}

TEST(AudioTimeHelpers, ConvertsBetweenHostTimesAndSeconds) {
    EXPECT_DOUBLE_EQ(toSeconds(AVAudioTime::withHostTime(3'000'000'000), 1'000'000'000), 2.0);
    EXPECT_DOUBLE_EQ(toSeconds(AVAudioTime::withHostTime(1'000'000'000), 3'000'000'000), -2.0);
    // Without a host time there is nothing to subtract from, and the result is 0 instead of an
    // error.
    EXPECT_EQ(toSeconds(AVAudioTime::withSampleTime(10, 44100), 0), 0.0);
    EXPECT_EQ(secondsToAudioTime(1000, 0.5), AVAudioTime::withHostTime(500'001'000));
    // 1e300 seconds is far beyond 64-bit ticks, and C++ leaves converting such a double to an
    // integer undefined, so the range has to be limited before the cast.
    EXPECT_EQ(secondsToAudioTime(0, 1e300).isHostTimeValid(), true) << "out-of-range seconds saturate";
}
