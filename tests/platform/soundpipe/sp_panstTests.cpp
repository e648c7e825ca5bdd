/*
 * Checks an equal-power panner that scales left by the cosine and right by the sine of one angle.
 * The law is tested on single frames through panstFrame, on runs through panstGains followed by
 * panstApplyRun, and through the create, init, compute and destroy calls of the module. The run
 * test compares bit for bit, so its expected values repeat the same roundings as the law.
 */
#include "platform/soundpipe/sp_panst.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using platform::soundpipe::panstFrame;

struct PanCase {
    const char* name;
    float pan;
    float left;
    float right;
    float expectedLeft;
    float expectedRight;
};

TEST(SpPanst, EqualPowerLawGivesTheDocumentedGainsAtTheLandmarkPositions)
{
    // A quarter turn rounded to float is slightly more than pi / 2, so its cosine is about
    // -4.37e-8 and not 0. Hard right therefore leaves a tiny inverted remnant on the left.
    const float cosHalfPi = static_cast<float>(std::cos(static_cast<double>(static_cast<float>(std::numbers::pi / 2.0))));
    // The angle is (pan + 1) / 2 of a quarter turn. Pan 0 gives pi / 4 and 0.7071 on both sides;
    // pan 2 is not clamped and gives 3 pi / 4, where the cosine is -0.7071 and the sine 0.7071.
    const PanCase cases[] = {
        {"centre attenuates both sides by 3 dB", 0.0f, 1.0f, 1.0f, 0.70710677f, 0.70710677f},
        {"hard left passes left and silences right", -1.0f, 0.5f, 0.5f, 0.5f, 0.0f},
        {"hard right passes right, left is cos of the single-precision quarter turn", 1.0f, 1.0f, 0.25f,
         cosHalfPi, 0.25f},
        {"outside the range keeps following the law", 2.0f, 1.0f, 1.0f, -0.70710677f, 0.70710677f},
        {"silence stays silent", 0.3f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // No case expects 99, so an output left unwritten fails.
        float outLeft = 99.0f;
        float outRight = 99.0f;
        panstFrame(c.pan, c.left, c.right, outLeft, outRight);
        EXPECT_NEAR(outLeft, c.expectedLeft, 1e-7f) << c.name;
        EXPECT_NEAR(outRight, c.expectedRight, 1e-7f) << c.name;
    }
    EXPECT_LT(cosHalfPi, 0.0f);
    EXPECT_NEAR(cosHalfPi, -4.37e-8f, 1e-9f);
}

TEST(SpPanst, PowerSumIsConstantAcrossTheWholeRange)
{
    for (int i = 0; i <= 200; ++i) {
        // Computing pan from the counter keeps rounding errors from piling up over the 201
        // positions.
        const float pan = -1.0f + static_cast<float>(i) / 100.0f;
        float l = 0.0f;
        float r = 0.0f;
        panstFrame(pan, 1.0f, 1.0f, l, r);
        // With both inputs at 1 the outputs are the gains themselves, and cos squared plus sin
        // squared is 1.
        EXPECT_NEAR(l * l + r * r, 1.0f, 1e-6f) << "pan " << pan;
    }
}

TEST(SpPanst, InPlaceFrameReadsBothInputsBeforeWriting)
{
    float left = 1.0f;
    // Opposite signs reveal a swap of the channels, which equal gains at the centre would
    // otherwise hide.
    float right = -1.0f;
    panstFrame(0.0f, left, right, left, right);
    EXPECT_FLOAT_EQ(left, 0.70710677f);
    EXPECT_FLOAT_EQ(right, -0.70710677f);
}

// A run of frames, in place or into separate buffers, gives for every length (the four-frame
// steps and the frames after them) the samples of the law frame by frame, which are the
// products with cos and sin of the pan angle rounded to single precision.
TEST(SpPanst, ARunGivesTheSamplesOfTheLawFrameByFrame)
{
    for (const float pan : {-0.3f, 0.0f, 0.8f})
        for (const bool inPlace : {false, true})
            for (std::uint32_t frames = 0; frames <= 11; ++frames) {
                SCOPED_TRACE(::testing::Message() << "pan " << pan << (inPlace ? ", in place, " : ", ") << frames);
                std::vector<float> left(frames), right(frames), outLeft(frames, 9.0f), outRight(frames, 9.0f);
                for (std::uint32_t f = 0; f < frames; ++f) {
                    left[f] = 0.37f * std::sin(0.9f * static_cast<float>(f)) + 0.01f;
                    right[f] = -0.61f * std::cos(1.3f * static_cast<float>(f));
                }
                // An in-place run overwrites its inputs, so the expected products need copies
                // taken beforehand.
                const std::vector<float> originalLeft = left, originalRight = right;
                double leftGain = 0.0, rightGain = 0.0;
                platform::soundpipe::panstGains(pan, leftGain, rightGain);
                float* const intoLeft = inPlace ? left.data() : outLeft.data();
                float* const intoRight = inPlace ? right.data() : outRight.data();
                platform::soundpipe::panstApplyRun(leftGain, rightGain, left.data(), right.data(), intoLeft, intoRight,
                                                   frames);
                // The position is rounded to float before the multiplication by pi / 2 and the
                // angle is rounded once more after it. Dropping either rounding could change the
                // last bit and break the exact comparison.
                const double theta = static_cast<double>(static_cast<float>(
                    static_cast<double>(static_cast<float>((static_cast<double>(pan) + 1.0) * 0.5)) * (std::numbers::pi / 2.0)));
                for (std::uint32_t f = 0; f < frames; ++f) {
                    // The product is formed in double and rounded once, when it becomes a float.
                    ASSERT_EQ(intoLeft[f], static_cast<float>(std::cos(theta) * originalLeft[f])) << f;
                    ASSERT_EQ(intoRight[f], static_cast<float>(std::sin(theta) * originalRight[f])) << f;
                }
            }
}

} // namespace

namespace {

TEST(SpPanst, ModuleLifecycleInitialisesToCentreAndComputesOneFrameInPlace)
{
    sp_data* sp = nullptr;
    ASSERT_EQ(sp_create(&sp), SP_OK);
    sp_panst* pan = nullptr;
    ASSERT_EQ(sp_panst_create(&pan), SP_OK);
    // Values other than the defaults show that init resets both fields.
    pan->pan = 0.7f;
    pan->type = 3;
    ASSERT_EQ(sp_panst_init(sp, pan), SP_OK);
    EXPECT_EQ(pan->pan, 0.0f);
    EXPECT_EQ(pan->type, 0u);
    // Hard left gives an angle of exactly 0, so the gains are exactly 1 and 0 and the outputs can
    // be compared without a tolerance.
    pan->pan = -1.0f;
    float left = 0.5f;
    float right = 0.5f;
    EXPECT_EQ(sp_panst_compute(sp, pan, &left, &right, &left, &right), SP_OK);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.0f);
    // A new pan is followed from the next frame on.
    pan->pan = 0.0f;
    float l2 = 1.0f;
    float r2 = 1.0f;
    sp_panst_compute(sp, pan, &l2, &r2, &l2, &r2);
    EXPECT_FLOAT_EQ(l2, 0.70710677f);
    EXPECT_FLOAT_EQ(r2, 0.70710677f);
    EXPECT_EQ(sp_panst_destroy(&pan), SP_OK);
    EXPECT_EQ(pan, nullptr);
    // The first destroy has set the pointer to null, and a second one on that null still reports
    // success.
    EXPECT_EQ(sp_panst_destroy(&pan), SP_OK);
    EXPECT_EQ(sp_panst_create(nullptr), SP_NOT_OK);
    sp_destroy(&sp);
}

} // namespace
