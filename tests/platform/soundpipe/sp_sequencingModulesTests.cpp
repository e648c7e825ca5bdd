/*
 * Checks a set of small modules by stepping them one sample at a time: oscillators, triggered
 * envelopes, control smoothing, counters, mixing, delays and random sources. Record supplies the
 * sound record, and most modules live on the stack and are initialised from it before their fields
 * are set. The expected frame numbers follow from a rate of 44100 Hz. The crossfade and pan
 * modules are used without an init, as their tests set the fields they vary.
 */
#include "platform/soundpipe/sp_blsaw.hpp"
#include "platform/soundpipe/sp_bltriangle.hpp"
#include "platform/soundpipe/sp_crossfade.hpp"
#include "platform/soundpipe/sp_delay.hpp"
#include "platform/soundpipe/sp_incr.hpp"
#include "platform/soundpipe/sp_jitter.hpp"
#include "platform/soundpipe/sp_pan2.hpp"
#include "platform/soundpipe/sp_port.hpp"
#include "platform/soundpipe/sp_randi.hpp"
#include "platform/soundpipe/sp_smoothdelay.hpp"
#include "platform/soundpipe/sp_tenv.hpp"
#include "platform/soundpipe/sp_tenvx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform::soundpipe;

namespace {

struct Record {
    sp_data* sp = nullptr;
    Record() { sp_create(&sp); }
    ~Record() { sp_destroy(&sp); }
};

TEST(sp_bandLimitedShapes, SawAndTriangleReachTheirAmplitudeAtTheirPitch) {
    Record r;
    sp_blsaw saw;
    sp_bltriangle tri;
    ASSERT_EQ(sp_blsaw_init(r.sp, &saw), SP_OK);
    ASSERT_EQ(sp_bltriangle_init(r.sp, &tri), SP_OK);
    saw.freq = tri.freq = 441.0f;
    saw.amp = tri.amp = 0.5f;
    float sawPeak = 0, triPeak = 0;
    int sawJumps = 0;
    float previous = 0;
    for (int i = 0; i < 44100; ++i) {
        const float s = blsawStep(saw);
        const float t = bltriangleStep(tri);
        // The first half second is left to settle. At 441 Hz a cycle is 100 frames, so the 22049
        // frames that remain hold about 220 cycles.
        if (i > 22050) {
            sawPeak = std::max(sawPeak, std::fabs(s));
            triPeak = std::max(triPeak, std::fabs(t));
            sawJumps += previous >= 0.0f && s < 0.0f; // the fall at the end of each cycle
        }
        // Kept up to date during the settling half too, so the first counted frame is compared
        // with its real predecessor.
        previous = s;
    }
    EXPECT_NEAR(sawPeak, 0.5f, 0.06f);
    EXPECT_NEAR(triPeak, 0.5f, 0.05f);
    EXPECT_NEAR(sawJumps, 220, 2) << "one falling edge per cycle";
}

TEST(sp_envelopes, TriggeredEnvelopesRiseHoldAndFallAndReadZeroUntilTriggered) {
    Record r;
    sp_tenv lin;
    sp_tenvx ex;
    sp_tenv_init(r.sp, &lin);
    sp_tenvx_init(r.sp, &ex);
    lin.atk = ex.atk = 0.01f;
    lin.hold = ex.hold = 0.01f;
    lin.rel = ex.rel = 0.01f;
    EXPECT_EQ(tenvStep(lin, 0), 0.0f);
    EXPECT_EQ(tenvxStep(ex, 0), 0.0f);
    std::vector<float> l, x;
    for (int i = 0; i < 8000; ++i) {
        // One trigger at frame 0 runs the whole envelope. For the linear one, the attack ends at
        // frame 441, the hold at 882 and the release at 1323, so frame 600 reads 1, frame 1102
        // about 0.5 and frame 1400 zero.
        l.push_back(tenvStep(lin, i == 0 ? 1.0f : 0.0f));
        x.push_back(tenvxStep(ex, i == 0 ? 1.0f : 0.0f));
    }
    EXPECT_NEAR(l[220], 0.5f, 0.01f) << "half way up the 441-frame attack";
    EXPECT_EQ(l[600], 1.0f);
    EXPECT_NEAR(l[882 + 220], 0.5f, 0.01f);
    EXPECT_EQ(l[1400], 0.0f);
    EXPECT_GT(x[800], 0.8f);
    EXPECT_EQ(x[7999], 0.0f) << "the exponential release ends in exact silence";
}

TEST(sp_controls, PortIncrementCrossfadeAndPanBehaveAsDocumented) {
    Record r;
    sp_port port;
    sp_port_init(r.sp, &port, 0.01f);
    portStep(port, 0.0f);
    float y = 0;
    // The half time of 0.01 s is 441 frames, so a glide from 0 towards 1 should have reached 0.5.
    for (int i = 0; i < 441; ++i) y = portStep(port, 1.0f);
    EXPECT_NEAR(y, 0.5f, 0.01f) << "half the distance in the half time";

    sp_incr incr;
    sp_incr_init(r.sp, &incr, 1.0f);
    // The count starts at 1 and moves by 2 on a trigger: 1, then 3, then 5, which is held to 4. A
    // trigger of 0 leaves it where it is.
    incr.step = 2, incr.min = 0, incr.max = 4;
    EXPECT_EQ(incrStep(incr, 0), 1.0f);
    EXPECT_EQ(incrStep(incr, 1), 3.0f);
    EXPECT_EQ(incrStep(incr, 1), 4.0f) << "held to the maximum";

    sp_crossfade cf;
    // Positions run from 0 for the first input to 1 for the second, so 0.5 between 2 and 6 gives
    // 4. A position of -3 is held to 0.
    for (const auto& [pos, expected] : {std::pair{0.0f, 2.0f}, {1.0f, 6.0f}, {0.5f, 4.0f}, {-3.0f, 2.0f}}) {
        cf.pos = pos;
        EXPECT_EQ(crossfadeStep(cf, 2, 6), expected) << pos;
    }

    sp_pan2 pan;
    float left = 0, right = 0;
    for (std::uint32_t type : {0u, 1u, 2u}) {
        pan.type = type;
        pan.pan = -1;
        pan2Gains(pan, left, right);
        EXPECT_NEAR(left, 1.0f, 1e-6f);
        EXPECT_NEAR(right, 0.0f, 1e-6f);
        pan.pan = 0;
        pan2Gains(pan, left, right);
        // Only the balance is checked at the centre, so the pan types are free to differ in the
        // gain they give there.
        EXPECT_NEAR(left, right, 1e-6f) << type;
    }
}

TEST(sp_delays, DelaysKeepTheirTimeAndFeedBack) {
    Record r;
    sp_delay d;
    ASSERT_EQ(sp_delay_init(r.sp, &d, 0.001f), SP_OK); // 44 frames
    d.feedback = 0.5f;
    std::vector<float> out;
    for (int i = 0; i < 100; ++i) out.push_back(delayStep(d, i == 0 ? 1.0f : 0.0f));
    EXPECT_EQ(out[44], 1.0f);
    EXPECT_EQ(out[88], 0.5f);
    // The click returns at 44 and, halved by the feedback, at 88. The next echo would fall at 132,
    // past the 100 frames, so exactly two samples are nonzero.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](float v) { return v != 0.0f; }), 2);

    sp_smoothdelay s;
    ASSERT_EQ(sp_smoothdelay_init(r.sp, &s, 0.01f, 64), SP_OK);
    s.del = 0.001f;
    std::vector<float> smooth;
    for (int i = 0; i < 100; ++i) smooth.push_back(smoothdelayStep(s, i == 0 ? 1.0f : 0.0f));
    // The delay of 0.001 s is 44.1 frames, so the click is spread over the samples around it and
    // the sum of the two nearest is compared with 1.
    EXPECT_NEAR(smooth[44] + smooth[45], 1.0f, 0.05f);
    s.del = 100.0f; // longer than the line: held to it
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(std::isfinite(smoothdelayStep(s, 0.5f)));
}

TEST(sp_randomSources, StayInsideTheirRanges) {
    Record r;
    sp_randi randi;
    sp_jitter jitter;
    sp_randi_init(r.sp, &randi);
    sp_jitter_init(r.sp, &jitter);
    randi.min = -2, randi.max = 3, randi.freq = 100;
    jitter.amp = 0.5f, jitter.cpsMin = 10, jitter.cpsMax = 20;
    for (int i = 0; i < 44100; ++i) {
        // Both modules draw on the same record, so their calls interleave in one random sequence.
        // The limits must hold at each sample, including those between two drawn values.
        const float a = randiStep(*r.sp, randi);
        const float b = jitterStep(*r.sp, jitter);
        ASSERT_GE(a, -2.0f);
        ASSERT_LE(a, 3.0f);
        ASSERT_LE(std::fabs(b), 0.5f);
    }
}

} // namespace
