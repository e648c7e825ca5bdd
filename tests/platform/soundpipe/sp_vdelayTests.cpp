/*
 * Checks a delay line with a variable time and feedback by feeding it impulses and constant input.
 * impulseResponse() initialises a new line, sets its inputs and records one output per frame, so
 * an echo's position in the vector is its delay in samples. The remaining tests call init and
 * vdelaySample directly to check reset and refused lengths.
 */
#include "platform/soundpipe/sp_vdelay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using platform::soundpipe::vdelaySample;

// The response of a fresh line of `maxdel` seconds at 1000 Hz to a unit impulse.
std::vector<float> impulseResponse(float maxdel, float del, float feedback, int frames) {
    sp_data data;
    // At 1000 Hz one frame is a millisecond, so a time of 0.01025 s is 10.25 samples.
    data.sr = 1000;
    sp_vdelay d;
    EXPECT_EQ(sp_vdelay_init(&data, &d, maxdel), SP_OK);
    d.del = del;
    d.feedback = feedback;
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) out.push_back(vdelaySample(d, i == 0 ? 1.0f : 0.0f));
    return out;
}

TEST(SpVdelay, DelaysByTheTimeInterpolatingBetweenSamples) {
    struct Case { const char* name; float del; int at; float weightAt; };
    const Case cases[] = {
        {"whole samples", 0.01f, 10, 1.0f},          {"a quarter past", 0.01025f, 10, 0.75f},
        {"zero holds at one sample", 0.0f, 1, 1.0f}, {"negative holds at one", -2.0f, 1, 1.0f},
        {"past the line holds at its end", 5.0f, 1001, 1.0f},
    };
    for (const Case& c : cases) {
        const auto out = impulseResponse(1.0f, c.del, 0.0f, 1100);
        for (int i = 0; i < 1100; ++i) {
            // A fractional delay splits the impulse over two neighbours: 10.25 samples put 0.75 at
            // frame 10 and 0.25 at frame 11. The other frames must be silent.
            const float expected = i == c.at ? c.weightAt : (i == c.at + 1 ? 1.0f - c.weightAt : 0.0f);
            ASSERT_NEAR(out[i], expected, 1e-5f) << c.name << " at " << i;
        }
    }
}

TEST(SpVdelay, FeedbackRepeatsTheEchoAndResetSilencesTheLine) {
    const auto out = impulseResponse(1.0f, 0.1f, 0.5f, 401);
    EXPECT_FLOAT_EQ(out[100], 1.0f);
    EXPECT_FLOAT_EQ(out[200], 0.5f);
    EXPECT_FLOAT_EQ(out[300], 0.25f);
    EXPECT_EQ(out[150], 0.0f);

    sp_data data;
    sp_vdelay d;
    sp_vdelay_init(&data, &d, 1.0f);
    d.del = 0.01f;
    d.feedback = 0.9f;
    for (int i = 0; i < 100; ++i) vdelaySample(d, 1.0f);
    sp_vdelay_reset(&data, &d);
    // With a feedback of 0.9, samples left in the line would keep coming back here.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(vdelaySample(d, 0.0f), 0.0f) << i;
    EXPECT_EQ(d.del, 0.01f) << "the inputs stay";
}

TEST(SpVdelay, AnUnusableLengthIsRefusedAndItsLineGivesSilence) {
    sp_data data;
    sp_vdelay d;
    // The same object goes through each refused init, and a frame computed after the refusal must
    // still be valid and give 0.
    for (float maxdel : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e9f}) {
        EXPECT_EQ(sp_vdelay_init(&data, &d, maxdel), SP_NOT_OK) << maxdel;
        EXPECT_EQ(vdelaySample(d, 1.0f), 0.0f);
    }
    EXPECT_EQ(sp_vdelay_init(&data, &d, -1.0f), SP_OK) << "a negative length is the shortest line";
    // One second is far past the end of the shortest line, so the delay is held to one sample and
    // the impulse leaves on the next call.
    d.del = 1.0f;
    vdelaySample(d, 1.0f);
    EXPECT_EQ(vdelaySample(d, 0.0f), 1.0f);
}

} // namespace
