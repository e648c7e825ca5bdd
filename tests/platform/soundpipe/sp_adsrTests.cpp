/*
 * Feeds an ADSR envelope one gate value per frame and checks the level that comes back. A rising
 * gate starts a straight climb to 1, then a straight line to the sustain level, which holds while
 * the gate stays open; a falling gate runs down to 0 and ends in the idle stage. Most tests use a
 * rate at which frames equal milliseconds, so expected levels can be worked out by hand. Others
 * cover zero, negative and very long times, changes on the way, and initialising again.
 */
#include "platform/soundpipe/sp_adsr.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::soundpipe::adsrFrame;

// An envelope at 1000 frames per second: one frame is one millisecond.
sp_adsr makeEnvelope(float atk, float dec, float sus, float rel) {
    sp_data data;
    // Set before init, which is given the rate through this record; the record itself is gone once
    // the envelope is returned.
    data.sr = 1000;
    sp_adsr p;
    sp_adsr_init(&data, &p);
    // Written after init, which puts in values of its own, such as the 0.1 s attack that the last
    // test counts on.
    p.atk = atk;
    p.dec = dec;
    p.sus = sus;
    p.rel = rel;
    return p;
}

// Advances the caller's envelope, so a second call goes on from where the first stopped.
std::vector<float> run(sp_adsr& p, float gate, int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) out.push_back(adsrFrame(p, gate));
    return out;
}

TEST(SpAdsr, SegmentsFollowStraightLinesBetweenTheirLevels) {
    struct Case { const char* name; float atk, dec, sus; };
    const Case cases[] = {
        {"plain", 0.02f, 0.05f, 0.5f}, {"amplifying sustain", 0.01f, 0.04f, 2.0f}, {"full sustain", 0.03f, 0.02f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp_adsr p = makeEnvelope(c.atk, c.dec, c.sus, 0.1f);
        EXPECT_EQ(adsrFrame(p, 0.0f), 0.0f) << "idle with a closed gate";
        // Rounded and not truncated, as a float such as 0.02 times 1000 need not come out whole.
        const int attack = static_cast<int>(std::lround(c.atk * 1000));
        const int decay = static_cast<int>(std::lround(c.dec * 1000));
        const auto out = run(p, 1.0f, attack + decay + 100);
        // The first open frame is already one step up: with 20 attack frames it gives 0.05, and
        // the twentieth gives 1.
        for (int n = 0; n < attack; ++n) ASSERT_NEAR(out[n], (n + 1) / float(attack), 1e-4f) << n;
        // From 1 to 0.5 over 50 frames, the first gives 0.99 and the last 0.5. A sustain of 2
        // makes the same line rise.
        for (int n = 0; n < decay; ++n)
            ASSERT_NEAR(out[attack + n], 1.0f + (c.sus - 1.0f) * (n + 1) / float(decay), 1e-4f) << n;
        // Begins one frame after the decay's nominal end, and from there the level must equal the
        // sustain exactly.
        for (int n = attack + decay + 1; n < attack + decay + 100; ++n) ASSERT_EQ(out[n], c.sus) << n;
    }
}

TEST(SpAdsr, FallingGateReleasesToExactlyZeroWithinTheReleaseTime) {
    struct Case { const char* name; int openFrames; float rel; float newRel; int changeAt; };
    // A changeAt of -1 matches no frame, so the release time stays as it was. In the second case
    // the gate closes after 40 of 100 attack frames, at a level of about 0.4.
    const Case cases[] = {
        {"from sustain", 500, 0.2f, 0.2f, -1}, {"from mid attack", 40, 0.05f, 0.05f, -1},
        {"short release", 500, 0.003f, 0.003f, -1}, {"release lengthened on the way", 500, 0.1f, 0.3f, 50},
        {"release shortened on the way", 500, 0.3f, 0.1f, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp_adsr p = makeEnvelope(0.1f, 0.1f, 0.6f, c.rel);
        const float start = run(p, 1.0f, c.openFrames).back();
        const int limit = static_cast<int>(std::lround(c.newRel * 1000));
        float previous = start;
        for (int n = 0; n < 2000; ++n) {
            if (n == c.changeAt) p.rel = c.newRel;
            const float v = adsrFrame(p, 0.0f);
            ASSERT_LE(v, previous) << n;
            ASSERT_GE(v, 0.0f) << n;
            // n counts from 0, so a release of 3 ms must be at zero by n = 2. After a change the
            // limit is the new time counted from the gate's fall: shortened from 300 to 100 at
            // frame 50, it ends by n = 99.
            if (n >= limit - 1) {
                ASSERT_EQ(v, 0.0f) << n;
            }
            previous = v;
        }
        EXPECT_EQ(p.stage, sp_adsr::Stage::idle);
    }
}

TEST(SpAdsr, ARisingGateAttacksFromThePresentLevelAndAnOpenGateNeverRetriggers) {
    sp_adsr p = makeEnvelope(0.1f, 0.1f, 0.5f, 0.1f);
    run(p, 1.0f, 400);
    // Half of the 100 release frames, so the level drops from 0.5 to about 0.25.
    const auto released = run(p, 0.0f, 50);
    const float level = released.back();
    EXPECT_NEAR(level, 0.25f, 0.01f);
    const float next = adsrFrame(p, 1.0f);
    // One step is 1 / 100 of the full range, whatever level the attack begins from.
    EXPECT_NEAR(next, level + 0.01f, 1e-5f) << "the attack continues upward from where the release was";
    // The gate stays open: the envelope goes on to sustain, without a second attack.
    const auto held = run(p, 1.0f, 1000);
    EXPECT_EQ(held.back(), 0.5f);
    EXPECT_EQ(run(p, 1.0f, 10).back(), 0.5f);
}

TEST(SpAdsr, ZeroTimesJumpAndNegativeValuesCountAsZero) {
    struct Case { const char* name; float atk, dec, sus, rel; float afterOne, afterTwo, afterRelease; };
    // A zero attack still takes one frame, which shows 1, and the decay's jump to the sustain
    // follows on the next.
    const Case cases[] = {
        {"zero attack and decay", 0.0f, 0.0f, 0.7f, 0.0f, 1.0f, 0.7f, 0.0f},
        {"negative times", -1.0f, -2.0f, 0.7f, -3.0f, 1.0f, 0.7f, 0.0f},
        {"negative sustain holds 0", 0.0f, 0.0f, -0.5f, 0.1f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        sp_adsr p = makeEnvelope(c.atk, c.dec, c.sus, c.rel);
        EXPECT_EQ(adsrFrame(p, 1.0f), c.afterOne) << c.name;
        EXPECT_EQ(adsrFrame(p, 1.0f), c.afterTwo) << c.name;
        EXPECT_EQ(adsrFrame(p, 0.0f), c.afterRelease) << c.name;
    }
}

TEST(SpAdsr, TimesUpTo99SecondsAtEveryRateReachTheirLevelsAndReleaseToZero) {
    struct Case { const char* name; double rate; float time; float sus; };
    // With 99 s at 192 kHz the decay from 1 to 0.99 moves about 5e-10 per frame, far below the
    // spacing of floats near 1. Subtracting that from a float level would not move it at all.
    const Case cases[] = {
        {"99 s at 192 kHz, sustain near 1", 192000, 99.0f, 0.99f}, {"99 s at 22050 Hz", 22050, 99.0f, 0.25f},
        {"zero times at 192 kHz", 192000, 0.0f, 0.5f}, {"one frame at 22050 Hz", 22050, 1.0f / 22050, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sp_data data;
        data.sr = static_cast<int>(c.rate);
        sp_adsr p;
        sp_adsr_init(&data, &p);
        p.atk = p.dec = p.rel = c.time;
        p.sus = c.sus;
        // 99 s at 192 kHz is 19,008,000 frames; the 2 extra allow for rounding at the ends.
        const auto stageFrames = static_cast<std::int64_t>(std::ceil(c.time * c.rate)) + 2;
        float v = 0.0f;
        for (std::int64_t n = 0; n < 2 * stageFrames + 2; ++n) {
            v = adsrFrame(p, 1.0f);
            ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << n;
        }
        EXPECT_EQ(v, c.sus) << "attack and decay end within their times";
        std::int64_t n = 0;
        while (adsrFrame(p, 0.0f) >= 0.00001f) ASSERT_LT(++n, stageFrames) << "the release ends in its time";
    }
}

TEST(SpAdsr, InitReturnsItToIdleAndTheLifecycleHoldsNoSurprises) {
    sp_adsr* p = nullptr;
    sp_data data;
    ASSERT_EQ(sp_adsr_create(&p), SP_OK);
    ASSERT_EQ(sp_adsr_init(&data, p), SP_OK);
    const float gate = 1.0f;
    float out = 0.0f;
    for (int i = 0; i < 100; ++i) sp_adsr_compute(&data, p, &gate, &out);
    EXPECT_GT(out, 0.0f);
    // Called in the middle of the attack, so stage, level and the remembered gate all have to be
    // reset.
    sp_adsr_init(&data, p);
    EXPECT_EQ(p->stage, sp_adsr::Stage::idle);
    EXPECT_EQ(p->level, 0.0f);
    // The gate seen last is closed again, so an open gate is a new rising edge.
    sp_adsr_compute(&data, p, &gate, &out);
    // One step of the default attack at the default rate, as nothing here sets either: 1 / 4410,
    // about 0.000227.
    EXPECT_NEAR(out, 1.0f / (0.1f * 44100.0f), 1e-7f);
    EXPECT_EQ(sp_adsr_destroy(&p), SP_OK);
    EXPECT_EQ(p, nullptr);
}

} // namespace
