/*
 * Exercises a stereo feedback reverb with clicks, noise, sines and silence. Most tests step it
 * frame by frame through revscFrame, and the last goes through the create, init, compute and
 * destroy calls. The seed in the sound record steers a slow drift of the delay lines, so equal
 * seeds must give identical output and different seeds must not. Skipping silence has to leave the
 * same drift as rendering it.
 */
#include "platform/soundpipe/sp_revsc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using platform::soundpipe::revscFrame;

// The seed goes into the record before init, which reads it. Feedback and cutoff are written
// afterwards because init sets its own defaults, such as a feedback of 0.97.
struct Reverb {
    sp_data data;
    sp_revsc p;
    explicit Reverb(float feedback, float cutoff = 20000.0f, std::uint32_t seed = 0) {
        data.rand = seed;
        sp_revsc_init(&data, &p);
        p.feedback = feedback;
        p.lpfreq = cutoff;
    }
};

// Mean square of both outputs over frames [from, to) after a click at frame 0.
std::vector<double> energyAfterClick(Reverb& r, int frames, int window) {
    std::vector<double> energy;
    double sum = 0.0;
    for (int n = 0; n < frames; ++n) {
        float l = 0.0f;
        float rr = 0.0f;
        revscFrame(r.p, n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, rr);
        sum += static_cast<double>(l) * l + static_cast<double>(rr) * rr;
        // Closes a window each time its last frame is reached. Frames left over at the end that
        // don't fill a window are dropped.
        if ((n + 1) % window == 0) {
            energy.push_back(sum / window);
            sum = 0.0;
        }
    }
    return energy;
}

// Each pass through the network (about 87 ms on average) scales the tail by the feedback:
// the tail falls by 20 log10(feedback) / 0.087 dB per second.
TEST(SpRevsc, TailDecaysAtTheRateTheFeedbackGives) {
    for (float feedback : {0.5f, 0.8f, 0.95f}) {
        Reverb r(feedback);
        const int window = 4410;
        // Three seconds in windows of 0.1 s give 30 values; entry 5 starts at 0.5 s and entry 20
        // at 2 s.
        const auto energy = energyAfterClick(r, 44100 * 3, window);
        // Slope between 0.5 s and 2 s (10 dB per decade of power = 10 log10).
        const double db = 10.0 * std::log10(energy[20] / energy[5]);
        // The 1.5 is the seconds between the two windows. A feedback of 0.5 gives about -105 dB
        // and one of 0.95 about -7.8 dB, so the tolerance is partly relative and partly a fixed
        // 1.5 dB for the slow tails.
        const double expected = 20.0 * std::log10(feedback) / 0.0862 * 1.5;
        EXPECT_NEAR(db, expected, std::fabs(expected) * 0.3 + 1.5) << feedback;
    }
}

TEST(SpRevsc, ALowerCutoffDarkensTheTail) {
    // High-frequency share of the tail: energy of the first difference against the signal's.
    auto brightness = [](float cutoff) {
        Reverb r(0.9f, cutoff);
        double signal = 0.0;
        double difference = 0.0;
        float previous = 0.0f;
        for (int n = 0; n < 44100; ++n) {
            float l = 0.0f;
            float rr = 0.0f;
            revscFrame(r.p, n == 0 ? 1.0f : 0.0f, 0.0f, l, rr);
            // The first 0.2 s are left out so that the early sound does not outweigh the tail that
            // the cutoff has shaped.
            if (n > 8820) {
                signal += static_cast<double>(l) * l;
                // A difference between neighbouring samples grows with frequency, so its energy
                // over the signal's rises with brightness and does not depend on the level.
                difference += static_cast<double>(l - previous) * (l - previous);
            }
            // Updated on the skipped frames too, so the first counted difference is between true
            // neighbours.
            previous = l;
        }
        return difference / signal;
    };
    EXPECT_LT(brightness(500.0f), 0.5 * brightness(8000.0f));
}

TEST(SpRevsc, StaysBoundedAtFullFeedbackAndRendersRepeat) {
    Reverb a(1.0f, 20000.0f, 77);
    Reverb b(1.0f, 20000.0f, 77);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    float peak = 0.0f;
    for (int n = 0; n < 10 * 44100; ++n) {
        // Five seconds of noise are followed by five of a constant 1, because a steady level could
        // pile up at full feedback in a way that noise would not show.
        const float x = n < 5 * 44100 ? noise(random) : 1.0f;
        float l = 0.0f;
        float r = 0.0f;
        float l2 = 0.0f;
        float r2 = 0.0f;
        revscFrame(a.p, x, -x, l, r);
        revscFrame(b.p, x, -x, l2, r2);
        // The comparison is exact, and a NaN would fail it too, since NaN equals nothing.
        ASSERT_EQ(l, l2) << n;
        ASSERT_EQ(r, r2) << n;
        peak = std::max({peak, std::fabs(l), std::fabs(r)});
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 200.0f);
}

TEST(SpRevsc, AnotherSeedDriftsOtherwiseAndSilenceDecaysToExactZero) {
    Reverb a(0.9f, 4000.0f, 1);
    Reverb b(0.9f, 4000.0f, 2);
    bool differs = false;
    float l = 0.0f;
    float r = 0.0f;
    for (int n = 0; n < 44100; ++n) {
        float l2 = 0.0f;
        float r2 = 0.0f;
        const float x = std::sin(0.01f * n);
        revscFrame(a.p, x, x, l, r);
        revscFrame(b.p, x, x, l2, r2);
        differs = differs || l != l2;
    }
    EXPECT_TRUE(differs);
    // The outputs carry over from the sine above. The loop ends at the first frame where both are
    // exactly 0, or after 60 s, and the checks below then tell which it was.
    for (int n = 0; n < 60 * 44100 && (l != 0.0f || r != 0.0f); ++n) revscFrame(a.p, 0.0f, 0.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

// A silent reverb skipped over a stretch drifts as one rendering silence: fed the same sound
// afterwards, both give the same samples, bit for bit. Stretches of uneven lengths over
// several segments of every line, at two rates and two seeds.
TEST(SpRevsc, SkippingSilenceDriftsAsRenderingItDoes) {
    for (const double rate : {44100.0, 48000.0}) {
        for (const std::uint32_t seed : {0u, 9u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, seed " << seed);
            sp_data data;
            data.sr = static_cast<int>(rate);
            data.rand = seed;
            sp_revsc rendered, skipped;
            sp_revsc_init(&data, &rendered);
            sp_revsc_init(&data, &skipped);
            // One round is 182730 frames, and three rounds come to about 12.4 s at 44100 Hz. The
            // lengths mix single frames, values around 256 and long runs, so skips start and end
            // at uneven places within a segment.
            const std::uint32_t lengths[] = {1, 255, 256, 4096, 37, 100000, 3, 77777, 5, 300};
            float l = 0.0f, r = 0.0f;
            for (int round = 0; round < 3; ++round) {
                for (const std::uint32_t frames : lengths) {
                    for (std::uint32_t f = 0; f < frames; ++f) revscFrame(rendered, 0.0f, 0.0f, l, r);
                    platform::soundpipe::revscSkip(skipped, frames);
                }
            }
            // Both are silent up to here, so a difference in drift can't be heard yet. The sine
            // makes it show as a mismatch in the samples.
            for (int n = 0; n < 20000; ++n) {
                const float x = 0.7f * std::sin(0.013f * static_cast<float>(n));
                float l2 = 0.0f, r2 = 0.0f;
                revscFrame(rendered, x, -x, l, r);
                revscFrame(skipped, x, -x, l2, r2);
                ASSERT_EQ(l, l2) << "frame " << n;
                ASSERT_EQ(r, r2) << "frame " << n;
            }
        }
    }
}

TEST(SpRevsc, LifecycleMakesAndReleasesItsLines) {
    sp_revsc* p = nullptr;
    sp_data data;
    data.sr = 96000;
    ASSERT_EQ(sp_revsc_create(&p), SP_OK);
    ASSERT_EQ(sp_revsc_init(&data, p), SP_OK);
    EXPECT_EQ(p->feedback, 0.97f);
    // The last line must hold more than 0.1117 s, which is 10723 samples at 96000 Hz, so its size
    // has to follow the rate set before init.
    EXPECT_GT(p->lines[7].size, static_cast<std::int32_t>(0.1117 * 96000));
    const float in = 0.0f;
    float out1 = 1.0f;
    float out2 = 1.0f;
    sp_revsc_compute(&data, p, &in, &in, &out1, &out2);
    EXPECT_EQ(out1, 0.0f);
    EXPECT_EQ(sp_revsc_destroy(&p), SP_OK);
    EXPECT_EQ(p, nullptr);
}

} // namespace
