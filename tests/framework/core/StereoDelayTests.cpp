#include "framework/core/StereoDelay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using VeloraCore::StereoDelay;

struct Output {
    std::vector<float> left, right;
};

// Renders `frames` frames of a click of the given heights at frame 0.
Output click(StereoDelay& delay, float left, float right, int frames) {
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
    click(delay, 1.0f, 1.0f, 5);
    delay.clear();
    const Output o = click(delay, 0.0f, 0.0f, 50);
    EXPECT_TRUE(echoes(o.left).empty());
    EXPECT_TRUE(echoes(o.right).empty());
    StereoDelay bare;
    bare.setDryWetMix(0.0f);
    EXPECT_EQ(echoes(click(bare, 0.25f, -0.5f, 3).right), (Echoes{{0, -0.5f}}));
}

} // namespace
