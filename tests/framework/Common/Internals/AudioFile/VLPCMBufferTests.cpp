/*
 * Checks the buffer operations of VLPCMBuffer in memory, without any files: finding peaks,
 * reversing, normalizing, fading, appending and cutting. bufferOf builds a buffer from plain
 * vectors and channel turns one channel back into a vector, so each test can compare samples
 * directly. Several operations hand back the very buffer they were given when there is nothing to
 * do, and the tests tell this from a new buffer by comparing pointers.
 */
#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Ramp = VLSettings::RampType;

// The first channel sets the frame count, so there must be at least one channel and the others
// must not be shorter. The capacity is at least 1, even for an empty buffer. At the default rate
// of 100 Hz one frame lasts 0.01 seconds, which keeps fade times easy to count.
std::shared_ptr<AVAudioPCMBuffer> bufferOf(const std::vector<std::vector<float>>& channels, double rate = 100,
                                           AVAudioFrameCount capacity = 0) {
    const auto frames = static_cast<AVAudioFrameCount>(channels[0].size());
    auto b = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, static_cast<AVAudioChannelCount>(channels.size())),
                                      std::max({capacity, frames, 1u}));
    for (std::size_t c = 0; c < channels.size(); ++c)
        for (AVAudioFrameCount i = 0; i < frames; ++i) b->floatChannelData()[c][i] = channels[c][i];
    b->setFrameLength(frames);
    return b;
}

// Copies the valid frames up to frameLength(), not the whole capacity.
std::vector<float> channel(const AVAudioPCMBuffer& b, std::size_t c = 0) {
    return {b.floatChannelData()[c], b.floatChannelData()[c] + b.frameLength()};
}

// The minimum is shared by the whole program, so it is put back after each test, even one that
// stopped at a failed assertion.
struct PeakMinimum : ::testing::Test {
    void TearDown() override { VLPCMBuffer::Peak::setMin(-10000.0f); }
};
using VLPCMBufferPeakTest = PeakMinimum;

TEST_F(VLPCMBufferPeakTest, findsTheBlockOfTheLargestMagnitude) {
    std::vector<float> samples(600, 0.1f);
    samples[550] = -0.8f;
    auto b = bufferOf({samples}, 44100);
    auto p = VLPCMBuffer::peak(*b);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->amplitude, 0.8f);
    // The position is the start of the block that holds the peak, not the peak itself: sample 550
    // is reported as 512, about 0.0116 seconds.
    EXPECT_EQ(p->framePosition, 512);
    EXPECT_DOUBLE_EQ(p->time, 512.0 / 44100);
    EXPECT_DOUBLE_EQ(VLAudioFile::findPeak(*b), 512.0 / 44100);

    auto flat = bufferOf({std::vector<float>(100, 0.25f)});
    EXPECT_FLOAT_EQ(VLPCMBuffer::peak(*flat)->amplitude, 0.25f);
    EXPECT_EQ(VLPCMBuffer::peak(*flat)->framePosition, 0);
    EXPECT_EQ(VLPCMBuffer::peak(*bufferOf({std::vector<float>(100, 0.0f)}))->amplitude, 0.0f);

    // The search starts from the minimum and needs something larger. With 2.0 the 0.8 in the
    // buffer never wins, so the starting values come back: amplitude 2.0 at frame 0.
    VLPCMBuffer::Peak::setMin(2.0f);
    EXPECT_EQ(VLPCMBuffer::peak(*b)->amplitude, 2.0f);
    EXPECT_EQ(VLPCMBuffer::peak(*b)->framePosition, 0);
}

TEST_F(VLPCMBufferPeakTest, anEmptyBufferHasNoPeakAndTimeZero) {
    auto empty = bufferOf({{}});
    EXPECT_FALSE(VLPCMBuffer::peak(*empty));
    // The time alone cannot tell an empty buffer from one whose peak lies in the first block;
    // peak() can.
    EXPECT_EQ(VLPCMBuffer::peakTime(*empty), 0.0);
    EXPECT_EQ(VLPCMBuffer::Peak{}.amplitude, 1.0f);
}

TEST(VLPCMBuffer, reverseAndNormalizeMakeNewBuffersAndLeaveTheSource) {
    auto b = bufferOf({{0.1f, -0.5f, 0.25f}, {1, 2, 3}});
    auto r = VLPCMBuffer::reverse(*b);
    ASSERT_TRUE(r);
    EXPECT_EQ(channel(*r, 0), (std::vector<float>{0.25f, -0.5f, 0.1f}));
    EXPECT_EQ(channel(*r, 1), (std::vector<float>{3, 2, 1}));

    auto half = bufferOf({{0.1f, -0.5f, 0.25f}});
    auto n = VLPCMBuffer::normalize(half);
    ASSERT_NE(n, half);
    // The gain is 1 / 0.5 = 2. Doubling a float is exact, so the values can be compared without a
    // tolerance.
    EXPECT_EQ(channel(*n), (std::vector<float>{0.2f, -1.0f, 0.5f}));
    EXPECT_EQ(channel(*half), (std::vector<float>{0.1f, -0.5f, 0.25f}));

    auto silent = bufferOf({{0, 0, 0}});
    // Silence has no usable gain, and the caller gets the same buffer, not a copy.
    EXPECT_EQ(VLPCMBuffer::normalize(silent), silent);
}

// The source is all ones, so each output sample equals its gain. A fade of 0.1 seconds covers 10
// frames, and frame i gets (i + 1) / 10, so the last frame of the fade reaches the target exactly.
// A fade out of 0.05 seconds starts at frame 15 with 0.8 and ends at 0.
TEST(VLPCMBuffer, fadesReachTheirTargetGainExactlyWhateverTheChannelCount) {
    struct Case {
        const char* what;
        double in, out;
        Ramp inType, outType;
        std::vector<float> gains;  // of a 20-frame buffer of ones at 100 Hz
    };
    // Exponential fades multiply by a fixed factor: over 4 frames in, 100^(1/4) or about 3.162
    // takes 0.01 to 1, and over 2 frames out, 0.2 takes 1 to 0.04. The logarithmic type holds 0.01
    // and then jumps to 1. In the overlapping case the fade in rules up to frame 14; frame 15 is
    // the sixth of the fade out's ten frames and gets 1 - 6/10 = 0.4.
    const Case cases[] = {
        {"linear in", 0.1, 0, Ramp::linear, Ramp::linear,
         {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"linear out", 0, 0.05, Ramp::linear, Ramp::linear,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f, 0}},
        {"exponential in", 0.04, 0, Ramp::exponential, Ramp::linear,
         {0.0316228f, 0.1f, 0.316228f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"exponential out", 0, 0.02, Ramp::linear, Ramp::exponential,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.2f, 0.04f}},
        {"held in", 0.02, 0, Ramp::logarithmic, Ramp::linear,
         {0.01f, 0.01f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"overlapping: out continues from the in", 0.15, 0.1, Ramp::linear, Ramp::linear,
         {0.0666667f, 0.133333f, 0.2f, 0.266667f, 0.333333f, 0.4f, 0.466667f, 0.533333f, 0.6f, 0.666667f,
          0.733333f, 0.8f, 0.866667f, 0.933333f, 1.0f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Two channels would expose a ramp that moved on with every sample instead of every frame.
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            auto ones = bufferOf(std::vector<std::vector<float>>(channels, std::vector<float>(20, 1.0f)));
            auto faded = VLPCMBuffer::fade(ones, c.in, c.out, c.inType, c.outType);
            ASSERT_TRUE(faded);
            ASSERT_NE(faded, ones);
            for (int ch = 0; ch < channels; ++ch)
                for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(channel(*faded, ch)[i], c.gains[i], 1e-5) << "frame " << i;
            EXPECT_EQ(channel(*ones), std::vector<float>(20, 1.0f));
        }
    }
}

TEST(VLPCMBuffer, aFadeWithoutUsableTimesReturnsTheBufferItself) {
    auto b = bufferOf({{1, 1, 1}});
    // 1e300 seconds is finite and positive, yet gives more frames than an integer can hold, so a
    // check for infinity alone would let it through.
    for (auto [in, out] : {std::pair{0.0, 0.0}, {-1.0, 0.0}, {INFINITY, 0.0}, {0.0, NAN}, {1e300, 0.0}})
        EXPECT_EQ(VLPCMBuffer::fade(b, in, out, Ramp::linear, Ramp::linear), b) << in << " " << out;
}

// The number copied is the smallest of the free room, the frames after the offset and the
// requested count, where 0 requests all. With 8 of 10 frames held and offset 1, the room of 2 wins
// over the 4 remaining, so 2 and 3 are appended.
TEST(VLPCMBuffer, copyingAppendsWhatFitsAndRefusesTheRest) {
    auto source = bufferOf({{1, 2, 3, 4, 5}});
    struct Case {
        const char* what;
        AVAudioFrameCount held, capacity, offset, frames;
        AVAudioFrameCount expected;
        std::vector<float> appended;
    };
    const Case cases[] = {
        {"free room limits", 8, 10, 1, 0, 2, {2, 3}},
        {"all frames", 0, 10, 0, 0, 5, {1, 2, 3, 4, 5}},
        {"a count", 0, 10, 2, 2, 2, {3, 4}},
        {"the frames after the offset limit", 0, 10, 3, 5, 2, {4, 5}},
        {"full destination", 10, 10, 0, 0, 0, {}},
        {"offset at the end", 0, 10, 5, 0, 0, {}},
        {"offset past the end", 0, 10, 9, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // The frames already held are -1, a value the source lacks, so they stand apart from the
        // appended ones.
        auto destination = bufferOf({std::vector<float>(c.held, -1.0f)}, 100, c.capacity);
        EXPECT_EQ(VLPCMBuffer::copy(*destination, *source, c.offset, c.frames), c.expected) << c.what;
        EXPECT_EQ(destination->frameLength(), c.held + c.expected) << c.what;
        const auto all = channel(*destination);
        EXPECT_EQ(std::vector<float>(all.begin() + c.held, all.end()), c.appended) << c.what;
    }
    // Emptied but with room for 10 frames, so the result of 0 comes from the differing channel
    // counts and not from lack of space.
    auto stereo = bufferOf({{0}, {0}}, 100, 10);
    stereo->setFrameLength(0);
    EXPECT_EQ(VLPCMBuffer::copy(*stereo, *source, 0, 0), 0u);
}

TEST(VLPCMBuffer, cuttingFromAStartOrToACount) {
    auto b = bufferOf({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    auto tail = VLPCMBuffer::copyFrom(*b, 3);
    ASSERT_TRUE(tail);
    EXPECT_EQ(channel(*tail), (std::vector<float>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(VLPCMBuffer::copyFrom(*b, 10));
    auto head = VLPCMBuffer::copyTo(*b, 4);
    ASSERT_TRUE(head);
    EXPECT_EQ(channel(*head), (std::vector<float>{0, 1, 2, 3}));
    // A count beyond the source enlarges the capacity, while the length stays at the 10 frames
    // that exist.
    auto roomy = VLPCMBuffer::copyTo(*b, 20);
    ASSERT_TRUE(roomy);
    EXPECT_EQ(roomy->frameCapacity(), 20u);
    EXPECT_EQ(roomy->frameLength(), 10u);
    EXPECT_FALSE(VLPCMBuffer::copyTo(*b, 0));
}

}  // namespace
