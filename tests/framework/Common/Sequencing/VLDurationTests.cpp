/*
 * Checks how a length of music held as beats plus tempo and sample rate turns into samples,
 * seconds and text, and how it compares and adds up. Expected numbers are worked out by hand, with
 * table cases where several inputs share one rule. The fixture sets a program-wide sample rate
 * before each test and restores the defaults after it, because new durations read that setting.
 * Time signatures and note records are covered here too, the latter because their equality rests
 * on that of durations.
 */
#include "framework/Common/Sequencing/VLDuration.hpp"
#include "framework/Common/Sequencing/VLMIDINoteData.hpp"
#include "framework/Common/Sequencing/VLTimeSignature.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/MIDITestSupport.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

class VLDurations : public testing::Test {
protected:
    void SetUp() override { VLSettings::setSampleRate(44100); }
    void TearDown() override { VLSettings::restoreDefaults(); }
};

// The constructor has no rate argument and takes the rate from the settings, so a differing rate
// has to be assigned afterwards.
VLDuration at(double beats, double tempo, double rate) {
    VLDuration duration(beats, tempo);
    duration.sampleRate = rate;
    return duration;
}

TEST_F(VLDurations, TakesTheSettingsSampleRateWhenBuiltFromBeats) {
    EXPECT_EQ(VLDuration(1, 120).sampleRate, 44100);
    // Half a second at the new rate is 24000 samples, so the setting is read when a duration is
    // built and not cached from the first use.
    VLSettings::setSampleRate(48000);
    EXPECT_EQ(VLDuration(1, 120).samples(), 24000);
}

TEST_F(VLDurations, ConvertsBetweenBeatsSamplesAndSeconds) {
    struct Case {
        const char* name;
        VLDuration duration;
        std::int64_t samples;
        double beats, seconds;
    } cases[] = {
        {"1 beat at 120", VLDuration(1, 120), 22050, 1, 0.5},
        {"from 22050 samples", VLDuration::fromSamples(22050, 44100, 120), 22050, 1, 0.5},
        {"from half a second", VLDuration::fromSeconds(0.5, 44100, 120), 22050, 1, 0.5},
        {"10.9 samples truncate", at(10.9 / 44100, 60, 44100), 10, 10.9 / 44100, 10.0 / 44100},
        {"negative beats truncate toward zero", at(-10.9 / 44100, 60, 44100), -10, -10.9 / 44100, -10.0 / 44100},
    };
    // Beats keep their fraction while seconds come from the truncated sample count. At 60 BPM a
    // beat lasts one second, so 10.9 / 44100 beats is 10.9 samples, cut to 10, and seconds() gives
    // 10 / 44100.
    for (const auto& c : cases) {
        EXPECT_EQ(c.duration.samples(), c.samples) << c.name;
        EXPECT_DOUBLE_EQ(c.duration.beats, c.beats) << c.name;
        EXPECT_DOUBLE_EQ(c.duration.seconds(), c.seconds) << c.name;
        EXPECT_DOUBLE_EQ(c.duration.minutes(), c.seconds / 60) << c.name;
    }
    VLDuration slow(0, 90);
    // Setting samples rewrites the beats at the existing tempo: 44100 samples are one second,
    // which at 90 BPM is 1.5 beats.
    slow.setSamples(44100);
    EXPECT_DOUBLE_EQ(slow.beats, 1.5);
}

TEST_F(VLDurations, ClampsSampleCountsBeyondSixtyFourBitsAndWarnsFromAbove) {
    struct Case {
        const char* name;
        VLDuration duration;
        std::int64_t samples;
        bool warns;
    } cases[] = {
        {"not a number", VLDuration(0, 0), kMax, true},
        {"infinity", VLDuration(1, 0), kMax, true},
        {"too large", VLDuration(1e300, 60), kMax, true},
        {"too small", VLDuration(-1e300, 60), std::numeric_limits<std::int64_t>::min(), false},
    };
    // Zero beats at tempo 0 is 0/0, not a number, and one beat at tempo 0 is infinite; both end at
    // the maximum with a warning. The negative overflow ends at the minimum silently.
    for (const auto& c : cases) {
        platform::CapturedLog log;
        EXPECT_EQ(c.duration.samples(), c.samples) << c.name;
        EXPECT_EQ(miditest::messagesOf(log),
                  c.warns ? std::vector<std::string>{"Warning: Samples exceeds the maximum number."}
                          : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(VLDurations, DescribesItselfWithFloatTexts) {
    EXPECT_EQ(VLDuration(4, 120).description(), "88200 samples at 44100.0 = 4.0 Beats at 120.0 BPM = 2.0s");
}

TEST_F(VLDurations, ComputesAndComparesOnBeatsOnly) {
    // Equal in beats, yet one second long against two, so a comparison by time or samples would
    // fail here.
    const VLDuration fast = VLDuration(2, 120), slow = at(2, 60, 48000);
    EXPECT_TRUE(fast == slow);
    EXPECT_FALSE(fast < slow);
    EXPECT_FALSE(slow < fast);
    EXPECT_TRUE(fast <= slow && fast >= slow && !(fast > slow));
    EXPECT_TRUE(VLDuration(1) < VLDuration(2) && VLDuration(2) > VLDuration(1));

    // The left operand's tempo survives: 2 beats at 120 plus 1 beat at 60 is 3 beats at 120, with
    // no conversion of the right side.
    const VLDuration sum = fast + VLDuration(1, 60);
    EXPECT_EQ(sum.beats, 3);
    EXPECT_EQ(sum.tempo, 120);
    EXPECT_EQ((fast - VLDuration(0.5)).beats, 1.5);
    VLDuration running = fast;
    running += VLDuration(1);
    running -= VLDuration(0.25);
    EXPECT_EQ(running.beats, 2.75);
    EXPECT_EQ(running.tempo, 120);

    EXPECT_EQ((VLDuration(5.5) % VLDuration(2)).beats, 1.5);
    // The remainder takes the sign of the left side, so -5.5 % 2 is -1.5 and not 0.5.
    EXPECT_EQ((VLDuration(-5.5) % VLDuration(2)).beats, -1.5);
    EXPECT_TRUE(std::isnan((VLDuration(3) % VLDuration(0)).beats));
    EXPECT_EQ(ceil(VLDuration(2.01, 90)).beats, 3);
    EXPECT_EQ(ceil(VLDuration(2.01, 90)).tempo, 90);
    EXPECT_EQ(ceil(VLDuration(-2.5)).beats, -2);
}

TEST(VLTimeSignature, ReadsBottomValuesAndDescribesItself) {
    using Bottom = VLTimeSignature::TimeSignatureBottomValue;
    EXPECT_FALSE(VLTimeSignature::bottomValueFromRawValue(0));
    EXPECT_FALSE(VLTimeSignature::bottomValueFromRawValue(5));
    // The raw value is a power of two: 1 gives 2 and 4 gives 16. Values outside 1 to 4, such as 0
    // and 5, give no result.
    EXPECT_EQ(VLTimeSignature::bottomValueFromRawValue(1), Bottom::two);
    EXPECT_EQ(VLTimeSignature::bottomValueFromRawValue(4), Bottom::sixteen);
    const VLTimeSignature sevenSixteen{7, Bottom::sixteen};
    EXPECT_EQ(sevenSixteen.description(), "7/16");
    EXPECT_EQ(sevenSixteen.readableTimeSignature(), std::make_pair(7, 16));
    EXPECT_EQ((VLTimeSignature{3, Bottom::eight}).description(), "3/8");
    EXPECT_NE(sevenSixteen, (VLTimeSignature{7, Bottom::eight}));
}

TEST_F(VLDurations, NoteDataDescribesItselfAndComparesDurationsByBeats) {
    const VLMIDINoteData note{60, 100, 0, VLDuration(1), VLDuration(0)};
    EXPECT_EQ(note.description(), "note: 60\nvelocity: 100\nchannel: 0\nduration: 1.0\nposition: 0.0");
    // Differing tempos do not make notes unequal; a differing channel or position in beats does.
    EXPECT_EQ(note, (VLMIDINoteData{60, 100, 0, VLDuration(1, 140), VLDuration(0, 30)}));
    EXPECT_NE(note, (VLMIDINoteData{60, 100, 1, VLDuration(1), VLDuration(0)}));
    EXPECT_NE(note, (VLMIDINoteData{60, 100, 0, VLDuration(1), VLDuration(0.5)}));
}

} // namespace
