/*
 * Compares the distortion curve with a double-precision formula over moderate inputs, then asks
 * only for finite results at extreme ones. Most checks call distSample directly on a local record;
 * the last goes through create, init, compute and destroy to pin down the initial settings.
 */
#include "platform/soundpipe/sp_dist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::soundpipe::distSample;

// The curve as written, in double precision, for inputs small enough not to overflow.
double modifiedTanh(double x, double pre, double post, double s1, double s2) {
    // With both shapes 0 this is post * tanh(pre * x). With pre 0 and equal shapes, as in the "no
    // pregain" case, the two numerator terms cancel and the result is 0.
    return post * (std::exp(x * (pre + s1)) - std::exp(x * (s2 - pre))) / (std::exp(x * pre) + std::exp(-x * pre));
}

TEST(SpDist, FollowsTheModifiedHyperbolicTangent) {
    struct Case { const char* name; float pre, post, s1, s2; };
    const Case cases[] = {
        {"plain tanh", 2.0f, 0.5f, 0.0f, 0.0f}, {"unity", 1.0f, 1.0f, 0.0f, 0.0f},
        {"positive shape", 3.0f, 1.0f, 0.5f, 0.0f}, {"negative shape", 3.0f, 1.0f, 0.0f, -0.7f},
        {"both shapes", 1.5f, 2.0f, -0.3f, 0.4f}, {"no pregain", 0.0f, 1.0f, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        sp_dist d;
        d.pregain = c.pre;
        d.postgain = c.post;
        d.shape1 = c.s1;
        d.shape2 = c.s2;
        // The step 0.125 is exact in binary, so the loop meets 0 and both ends, 33 points in all.
        for (float x = -2.0f; x <= 2.0f; x += 0.125f) {
            const double expected = modifiedTanh(x, c.pre, c.post, c.s1, c.s2);
            // The tolerance is absolute up to a magnitude of 1 and relative above it.
            ASSERT_NEAR(distSample(d, x), expected, 1e-5 * std::max(1.0, std::fabs(expected))) << c.name << " at " << x;
        }
        if (c.s1 == 0.0f && c.s2 == 0.0f) {
            EXPECT_EQ(distSample(d, 0.3f), c.post * std::tanh(c.pre * 0.3f)) << c.name;
        }
    }
}

TEST(SpDist, IsFiniteForAnyFiniteInputAndSetting) {
    const float inputs[] = {0.0f, 1e-40f, 1.0f, -1.0f, 1000.0f, -1000.0f, 1e30f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest()};
    const float shapes[] = {-10.0f, 0.0f, 10.0f};
    for (float x : inputs)
        for (float s1 : shapes)
            for (float s2 : shapes)
                for (float pre : {0.0f, 10.0f}) {
                    sp_dist d;
                    d.pregain = pre;
                    d.postgain = 10.0f;
                    d.shape1 = s1;
                    d.shape2 = s2;
                    // The plain formula would overflow here: x = 1000 with pre 10 and s1 10 gives
                    // an exponent of 20000, while a float exponential overflows near 89.
                    ASSERT_TRUE(std::isfinite(distSample(d, x))) << x << " " << s1 << " " << s2 << " " << pre;
                }
}

TEST(SpDist, LifecycleSetsTheInitialCurve) {
    sp_dist* d = nullptr;
    sp_data data;
    ASSERT_EQ(sp_dist_create(&d), SP_OK);
    // Written before init so that the expected value below, which uses a pregain of 2, shows that
    // init replaces it.
    d->pregain = 9.0f;
    ASSERT_EQ(sp_dist_init(&data, d), SP_OK);
    const float in = 0.5f;
    float out = 0.0f;
    sp_dist_compute(&data, d, &in, &out);
    EXPECT_EQ(out, 0.5f * std::tanh(2.0f * 0.5f));
    EXPECT_EQ(sp_dist_destroy(&d), SP_OK);
    EXPECT_EQ(d, nullptr);
}

} // namespace
