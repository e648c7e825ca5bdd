/*
 * Exercises the audio format value type through its factories: which rates and channel counts they
 * accept, which byte sizes and buffer counts follow from the layout, and when two formats compare
 * equal. The factories return an optional, so a test either asks has_value() or dereferences a
 * result it knows to be valid. The tests share no state and can run in any order.
 */
#include "platform/avfaudio/AVAudioFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(AVAudioFormat, StandardFormatsAreNonInterleavedFloat32) {
    auto format = AVAudioFormat::standardFormat(44100, 2);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->sampleRate(), 44100.0);
    EXPECT_EQ(format->channelCount(), 2u);
    EXPECT_EQ(format->commonFormat(), AVAudioCommonFormat::pcmFormatFloat32);
    EXPECT_FALSE(format->isInterleaved());
    EXPECT_TRUE(format->isStandard());
    // Deinterleaved, a frame within one buffer is a single 4-byte float, so the channel count
    // shows in bufferCount() and not in this size.
    EXPECT_EQ(format->bytesPerFrame(), 4u);
    EXPECT_EQ(format->bufferCount(), 2u);
    EXPECT_EQ(format->description(), "<AVAudioFormat: 2 ch, 44100 Hz, Float32, deinterleaved>");
}

TEST(AVAudioFormat, RefusesRatesAndChannelCountsNoDeviceCouldHave) {
    struct Case { const char* name; double rate; AVAudioChannelCount channels; bool valid; };
    const Case cases[] = {
        {"cd rate", 44100, 2, true},
        {"mono", 48000, 1, true},
        {"fractional rate", 22050.5, 1, true},
        {"most channels", 8000, AVAudioFormat::kMaxChannelCount, true},
        {"zero rate", 0, 2, false},
        {"negative rate", -48000, 2, false},
        {"infinite rate", std::numeric_limits<double>::infinity(), 2, false},
        {"nan rate", std::nan(""), 2, false},
        {"no channels", 44100, 0, false},
        {"too many channels", 44100, AVAudioFormat::kMaxChannelCount + 1, false},
    };
    // A rate has to be finite and above zero, and the channel count has to lie between 1 and
    // kMaxChannelCount, both ends included.
    for (const auto& c : cases) {
        EXPECT_EQ(AVAudioFormat::standardFormat(c.rate, c.channels).has_value(), c.valid) << c.name;
    }
    EXPECT_FALSE(AVAudioFormat::withCommonFormat(AVAudioCommonFormat::otherFormat, 44100, 2, false).has_value());
}

TEST(AVAudioFormat, EqualOnlyWhenRateChannelsSampleFormatAndInterleavingMatch) {
    const auto base = *AVAudioFormat::standardFormat(44100, 2);
    EXPECT_EQ(base, *AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatFloat32, 44100, 2, false));
    EXPECT_NE(base, *AVAudioFormat::standardFormat(48000, 2));
    EXPECT_NE(base, *AVAudioFormat::standardFormat(44100, 1));
    EXPECT_NE(base, *AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatFloat32, 44100, 2, true));
    EXPECT_NE(base, *AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, 44100, 2, false));
    EXPECT_NE(base, AVAudioFormat());
}

TEST(AVAudioFormat, InterleavedFormatsHoldAllChannelsInOneBuffer) {
    auto format = *AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true);
    EXPECT_FALSE(format.isStandard());
    EXPECT_EQ(format.bytesPerSample(), 2u);
    // Interleaved, a frame carries both channels: 2 channels of 2 bytes make 4. A deinterleaved
    // Float32 frame has the same size, so only bytesPerSample() tells the two apart.
    EXPECT_EQ(format.bytesPerFrame(), 4u);
    EXPECT_EQ(format.bufferCount(), 1u);
    EXPECT_EQ(format.description(), "<AVAudioFormat: 2 ch, 48000 Hz, Int16, interleaved>");
}

TEST(AVAudioFormat, TheEmptyFormatHasNothing) {
    AVAudioFormat empty;
    EXPECT_EQ(empty.sampleRate(), 0.0);
    EXPECT_EQ(empty.channelCount(), 0u);
    EXPECT_EQ(empty.commonFormat(), AVAudioCommonFormat::otherFormat);
    EXPECT_EQ(empty.bytesPerFrame(), 0u);
    EXPECT_STREQ(commonFormatName(empty.commonFormat()), "Other");
}
