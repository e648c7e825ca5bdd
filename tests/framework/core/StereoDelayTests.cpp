/*
 * Checks a stereo delay engine by feeding it single clicks or pseudo-random noise and comparing
 * what comes out. The click tests reduce each output channel to a list of frame and value pairs
 * and compare it exactly. The last test drives the engine and a plain per-sample model with the
 * same settings and input, block by block, and bounds the largest difference. The engine keeps its
 * lines between renders, so a test that renders twice depends on the order of its calls.
 */
#include "framework/core/StereoDelay.hpp"
#include "framework/core/AdjustableDelayLine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using VeloraCore::StereoDelay;

struct Output {
    std::vector<float> left, right;
};

// Renders `frames` frames of a click of the given heights at frame 0.
Output click(StereoDelay& delay, float left, float right, int frames) {
    // Each render call carries one frame, so echoes have to survive from call to call. Frame
    // numbers in the result count from the start of this click.
    Output o;
    for (int n = 0; n < frames; ++n) {
        const float x[2] = {n == 0 ? left : 0.0f, n == 0 ? right : 0.0f};
        float y[2] = {};
        const float* in[2] = {&x[0], &x[1]};
        float* out[2] = {&y[0], &y[1]};
        delay.render(1, in, out);
        o.left.push_back(y[0]);
        o.right.push_back(y[1]);
    }
    return o;
}

// The frames holding a non-zero sample, with their values.
std::vector<std::pair<int, float>> echoes(const std::vector<float>& x) {
    std::vector<std::pair<int, float>> found;
    for (int n = 0; n < static_cast<int>(x.size()); ++n)
        if (x[n] != 0.0f) found.emplace_back(n, x[n]);
    return found;
}

using Echoes = std::vector<std::pair<int, float>>;

TEST(StereoDelay, RoutesEchoesInNormalAndPingPongModes) {
    // In ping-pong mode with feedback 0.5, the right click of 1 enters the left line halved, so
    // 0.5 leaves on the left at frame 10 and on the right at frame 20. That output feeds back one
    // frame later: 0.25 enters at frame 21 and appears at 31 and 41, not 30 and 40. The next echo
    // would fall at 51, past the 45 frames rendered.
    struct Case { const char* name; bool pingPong; float feedback; float mix; Echoes left, right; };
    const Case cases[] = {
        {"normal: the right click echoes on the right only", false, 0.0f, 0.0f, {}, {{10, 1.0f}}},
        {"normal with feedback repeats scaled", false, 0.5f, 0.0f, {}, {{10, 1.0f}, {20, 0.5f}, {30, 0.25f}, {40, 0.125f}}},
        {"ping-pong: half left after one delay, half right after two", true, 0.0f, 0.0f, {{10, 0.5f}}, {{20, 0.5f}}},
        {"ping-pong with feedback crosses again", true, 0.5f, 0.0f, {{10, 0.5f}, {31, 0.25f}},
         {{20, 0.5f}, {41, 0.25f}}},
        {"mix 1 is the input alone", false, 0.5f, 1.0f, {}, {{0, 1.0f}}},
        {"mix 0.25 keeps a quarter of the input", false, 0.0f, 0.25f, {}, {{0, 0.25f}, {10, 0.75f}}},
    };
    for (const Case& c : cases) {
        StereoDelay delay;
        delay.init(1000.0, 100.0);
        delay.setDelayMs(10.0); // 10 frames
        delay.setFeedback(c.feedback);
        delay.setPingPongMode(c.pingPong);
        delay.setDryWetMix(c.mix);
        const Output o = click(delay, 0.0f, 1.0f, 45);
        EXPECT_EQ(echoes(o.left), c.left) << c.name;
        EXPECT_EQ(echoes(o.right), c.right) << c.name;
    }
}

TEST(StereoDelay, TimeZeroEchoesOneSampleLateAndFullFeedbackNeverDecays) {
    StereoDelay delay;
    delay.init(1000.0, 2000.0);
    delay.setDryWetMix(0.0f);
    delay.setDelayMs(0.0);
    EXPECT_EQ(echoes(click(delay, 1.0f, 0.0f, 3000).left), (Echoes{{1, 1.0f}}));
    delay.setFeedback(1.0f);
    delay.setDelayMs(7.0);
    // Echoes fall on frames 7, 14 and so on up to 7000, which makes 7000 / 7 = 1000; the 7001st
    // frame is needed to see the last one.
    const Output o = click(delay, 0.5f, 0.0f, 7001);
    const auto found = echoes(o.left);
    ASSERT_EQ(found.size(), 1000u);
    for (const auto& [frame, value] : found) EXPECT_EQ(value, 0.5f) << frame;
}

TEST(StereoDelay, ClearDropsPendingEchoesAndAnUninitialisedEngineOutputsItsInput) {
    StereoDelay delay;
    delay.init(1000.0, 100.0);
    delay.setDelayMs(20.0);
    delay.setDryWetMix(0.0f);
    // Five frames stop short of the 20-frame delay, so both echoes are still in the lines. Without
    // clear() they would come out at frame 15 of the next render.
    click(delay, 1.0f, 1.0f, 5);
    delay.clear();
    const Output o = click(delay, 0.0f, 0.0f, 50);
    EXPECT_TRUE(echoes(o.left).empty());
    EXPECT_TRUE(echoes(o.right).empty());
    StereoDelay bare;
    bare.setDryWetMix(0.0f);
    EXPECT_EQ(echoes(click(bare, 0.25f, -0.5f, 3).right), (Echoes{{0, -0.5f}}));
}

// A line never holds a value below 1e-30 (no denormals in a fading tail): at 48 kHz with a
// 10 ms delay (480 frames) and a click of 1e-29, the first echo is the click, and the feedback of
// 0.01 that would bring it back at 1e-31 writes 0 instead. Rendered in one call, as a host does.
TEST(StereoDelay, WritesATailThatFadesBelowTheFlushLevelAsSilence) {
    // The ping-pong click is twice as high because the sum of the inputs is halved on entry. A
    // repeat that was not flushed would show at frame 960 in normal mode or 1441 in ping-pong
    // mode, inside the frames rendered.
    struct Case { const char* name; bool pingPong; float left; Echoes leftEchoes, rightEchoes; };
    const Case cases[] = {
        {"normal: one echo, its feedback flushed", false, 1e-29f, {{480, 1e-29f}}, {}},
        {"ping-pong: left then right, the crossing feedback flushed", true, 2e-29f, {{480, 1e-29f}}, {{960, 1e-29f}}},
    };
    for (const Case& c : cases) {
        StereoDelay delay;
        delay.init(48000.0, 2000.0);
        delay.setDelayMs(10.0);
        delay.setFeedback(0.01f);
        delay.setPingPongMode(c.pingPong);
        delay.setDryWetMix(0.0f);
        constexpr int kFrames = 4096;
        std::vector<float> x0(kFrames), x1(kFrames), y0(kFrames), y1(kFrames);
        x0[0] = c.left;
        const float* in[2] = {x0.data(), x1.data()};
        float* out[2] = {y0.data(), y1.data()};
        delay.render(kFrames, in, out);
        EXPECT_EQ(echoes(y0), c.leftEchoes) << c.name;
        EXPECT_EQ(echoes(y1), c.rightEchoes) << c.name;
    }
}

// The engine's rules written out one sample at a time over two plain delay lines.
struct ReferenceDelay {
    VeloraCore::AdjustableDelayLine left, right;
    float feedback = 0.0f, mix = 0.5f;
    bool pingPong = false;

    void set(double ms, float fb, float m, bool pp) {
        left.setDelayMs(ms);
        right.setDelayMs(ms);
        feedback = fb;
        mix = m;
        pingPong = pp;
        // In ping-pong mode the lines' own feedback must be 0, because frame() adds the crossing
        // feedback itself; otherwise each line would also repeat into itself.
        left.feedback = right.feedback = pp ? 0.0f : fb;
    }
    void frame(float x0, float x1, float& y0, float& y1) {
        if (pingPong) {
            // The right line is pushed after this, so lastOutput still holds the previous frame's
            // value, which adds one frame to each round trip.
            const float a = left.push((x0 + x1) * 0.5f + feedback * right.lastOutput);
            const float b = right.push(a);
            y0 = (1.0f - mix) * a + mix * x0;
            y1 = (1.0f - mix) * b + mix * x1;
            return;
        }
        y0 = (1.0f - mix) * left.push(x0) + mix * x0;
        y1 = (1.0f - mix) * right.push(x1) + mix * x1;
    }
};

// Long renders past several wraps of the lines, in blocks of changing length with new
// settings at each block (times with fractions, down to the one-sample floor and up to the
// whole line, feedback up to 1, ping-pong switched on and off), rendered in place and not.
TEST(StereoDelay, MatchesASampleBySampleReferenceOverWrapsAndSettingChanges) {
    struct Case { const char* name; double rate; double longestMs; bool inPlace; };
    const Case cases[] = {
        {"48 kHz, 2 s lines", 48000.0, 2000.0, false},
        {"1 kHz, 50 ms lines, in place", 1000.0, 50.0, true},
        {"8 kHz, 3 ms lines", 8000.0, 3.0, false},
    };
    for (const Case& c : cases) {
        StereoDelay delay;
        delay.init(c.rate, c.longestMs);
        ReferenceDelay reference;
        reference.left.init(c.rate, c.longestMs);
        reference.right.init(c.rate, c.longestMs);
        std::uint32_t seed = 12345;
        // A linear congruential generator modulo 2^32; the fixed seed makes each case repeatable.
        // The top 24 bits divided by 2^24 fit a float exactly, giving 0 up to but not including 1.
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        const int capacity = reference.left.capacity;
        const int total = std::max(5 * capacity, 4000);
        std::vector<float> x0(512), x1(512), y0(512), y1(512);
        float worst = 0.0f;
        int done = 0;
        for (int block = 0; done < total; ++block) {
            const int frames = 1 + static_cast<int>(next() * 300.0f);
            // The test for 7 comes first, so block 77, a multiple of both 7 and 11, gets time 0
            // and not the longest.
            const double ms = block % 7 == 0 ? 0.0 : block % 11 == 0 ? c.longestMs : next() * c.longestMs;
            const float fb = block % 13 == 0 ? 1.0f : next() * 0.95f;
            const float mix = next();
            const bool pp = (block / 5) % 2 == 1;
            delay.setDelayMs(ms);
            delay.setFeedback(fb);
            delay.setDryWetMix(mix);
            delay.setPingPongMode(pp);
            reference.set(ms, fb, mix, pp);
            for (int n = 0; n < frames; ++n) {
                x0[n] = block % 17 == 3 ? 0.0f : next() * 2.0f - 1.0f;
                x1[n] = next() * 2.0f - 1.0f;
            }
            std::vector<float> r0(frames), r1(frames);
            // The reference has to run before the engine: an in-place render overwrites x0 and x1,
            // which the reference still needs as input.
            for (int n = 0; n < frames; ++n) reference.frame(x0[n], x1[n], r0[n], r1[n]);
            const float* in[2] = {x0.data(), x1.data()};
            float* out[2] = {c.inPlace ? x0.data() : y0.data(), c.inPlace ? x1.data() : y1.data()};
            delay.render(frames, in, out);
            for (int n = 0; n < frames; ++n) {
                worst = std::max({worst, std::fabs(out[0][n] - r0[n]), std::fabs(out[1][n] - r1[n])});
                // The comparisons in std::max are false for a NaN, so worst could stay small with
                // a broken output; this check catches that.
                ASSERT_TRUE(std::isfinite(out[0][n]) && std::isfinite(out[1][n])) << c.name;
            }
            done += frames;
        }
        EXPECT_LE(worst, 1e-6f) << c.name;
    }
}

} // namespace
