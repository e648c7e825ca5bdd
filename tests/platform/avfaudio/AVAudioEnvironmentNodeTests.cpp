#include "platform/avfaudio/AVAudioEnvironmentNode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(AVAudioEnvironmentNode, PansByAzimuthWithEqualPowerAndFallsWithDistance) {
    struct Case {
        const char* name;
        AVAudio3DPoint listener; // the source sits at the origin
        float left, right;
    };
    const float centre = std::sqrt(0.5f);
    const Case cases[] = {
        {"on the source", {0, 0, 0}, centre, centre},
        {"source ahead", {0, 0, 1}, centre, centre},
        {"source to the right", {-1, 0, 0}, 0, 1},
        {"source to the left", {1, 0, 0}, 1, 0},
        {"source behind", {0, 0, -1}, centre, centre},
        {"two metres ahead", {0, 0, 2}, centre / 2, centre / 2},
        {"source above", {0, -3, 0}, centre / 3, centre / 3},
    };
    for (const auto& c : cases) {
        float left = -1, right = -1;
        AVAudioEnvironmentNode::gains(c.listener, left, right);
        EXPECT_NEAR(left, c.left, 1e-6f) << c.name;
        EXPECT_NEAR(right, c.right, 1e-6f) << c.name;
        EXPECT_NEAR(left * left + right * right,
                    1.0f / std::max(1.0f, c.listener.x * c.listener.x + c.listener.y * c.listener.y +
                                              c.listener.z * c.listener.z),
                    1e-5f)
            << c.name;
    }
}

TEST(AVAudioEnvironmentNode, IgnoresAPositionThatIsNotFinite) {
    AVAudioEnvironmentNode node;
    node.setListenerPosition({1, 2, 3});
    node.setListenerPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    node.setListenerPosition({0, std::numeric_limits<float>::infinity(), 0});
    EXPECT_EQ(node.listenerPosition(), (AVAudio3DPoint{1, 2, 3}));
}

} // namespace
