/*
 * Compares a soft clipper with a double-precision version of its cubic curve, then tries limits
 * and inputs at the extremes. The inputs are scaled by the limit, so the same part of the curve is
 * covered for each limit.
 */
#include "platform/soundpipe/sp_clip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::soundpipe::clipSample;

// The cubic soft clipper, in double precision.
double cubic(double x, double limit) {
    // Clamping first makes the curve meet the limit: u = 1 gives 1.5 * (1 - 1/3) = 1 times the
    // limit.
    const double u = std::fmax(-1.0, std::fmin(1.0, x / limit));
    return limit * 1.5 * (u - u * u * u / 3.0);
}

TEST(SpClip, FollowsTheCubicCurveAndNeverPassesTheLimit) {
    for (float limit : {1.0f, 0.5f, 0.01f}) {
        sp_data data;
        sp_clip c;
        sp_clip_init(&data, &c);
        c.lim = limit;
        // 1/64 is exact in binary, so the loop hits -1, 0 and 1 without drift.
        for (float x = -3.0f; x <= 3.0f; x += 1.0f / 64.0f) {
            const float y = clipSample(c, x * limit);
            ASSERT_NEAR(y, cubic(x * limit, limit), 1e-6 * limit) << limit << " at " << x;
            ASSERT_LE(std::fabs(y), limit) << limit << " at " << x;
        }
        EXPECT_FLOAT_EQ(clipSample(c, 10.0f * limit), limit);
        EXPECT_FLOAT_EQ(clipSample(c, -10.0f * limit), -limit);
        EXPECT_EQ(clipSample(c, 0.0f), 0.0f);
    }
}

TEST(SpClip, ALimitOfZeroOrBelowGivesSilenceAndHugeInputsStayAtTheLimit) {
    sp_data data;
    sp_clip c;
    sp_clip_init(&data, &c);
    for (float limit : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        c.lim = limit;
        EXPECT_EQ(clipSample(c, 0.7f), 0.0f) << limit;
    }
    c.lim = 0.3f;
    EXPECT_FLOAT_EQ(clipSample(c, std::numeric_limits<float>::max()), 0.3f);
    // Without the clamp an infinite input would end as infinity minus infinity, a NaN.
    EXPECT_FLOAT_EQ(clipSample(c, -std::numeric_limits<float>::infinity()), -0.3f);
    float out = 0.0f;
    const float in = 0.1f;
    EXPECT_EQ(sp_clip_compute(&data, &c, &in, &out), SP_OK);
    EXPECT_FLOAT_EQ(out, static_cast<float>(cubic(0.1, 0.3)));
}

} // namespace
