/*
 * Runs the stereo delay kernel directly, without a node or engine, by setting parameters and
 * rendering buffers one cycle at a time. The last argument of `setParameter` decides whether a
 * ramped value applies at once (true) or glides (false), so tests that need exact echo positions
 * pass true for the time. Short clicks with computable echo frames check the routing, clearing and
 * stopping. A longer scenario with changes during playback is compared with saved renders.
 */
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = VLStereoDelayParameters;

// The factory returns a raw pointer; wrapping it here makes the caller its owner.
std::unique_ptr<VLDSPBase> makeDelay(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createStereoDelayDSP(channels, rate));
}

TEST(VLStereoDelayDSP, PassesTheSharedKernelChecks) {
    for (bool pingPong : {false, true}) {
        for (int channels : {1, 2, 3}) {
            testkit::KernelKitOptions options;
            options.name = std::string(pingPong ? "ping-pong" : "normal") + " delay, " + std::to_string(channels) +
                           " channels";
            options.make = makeDelay;
            options.channelCount = channels;
            options.configure = [pingPong](VLDSPBase& k) {
                // 0.001 s is 44.1 frames at 44.1 kHz, short enough for many echoes to build up
                // within a check.
                k.setParameter(Row::time, 0.001f, true);
                k.setParameter(Row::feedback, 0.5f, true);
                k.setParameter(Row::pingPong, pingPong ? 1.0f : 0.0f, true);
                k.setParameter(Row::rampDuration, 0.05f, false);
            };
            // With echoes 44 frames apart the output settles within the glide's first frames: the
            // mix moves it from the echoes' sum (2, or 1 in ping-pong on the left) to the input 1.
            if (!pingPong) {
                // The mix moves the output by 1 in total over 2205 frames, which is 0.05 s at 44.1
                // kHz. The limit is the share of 8 frames, 8/2205 or about 0.0036, plus a small
                // margin.
                options.step = testkit::ParameterStep{Row::dryWetMix, 0.0f, 1.0f, 2205, 8.0f / 2205.0f + 1e-4f, 0};
            }
            testkit::runKernelChecks(options);
        }
    }
}

// The ping-pong threshold is strict: exactly 0.5 is still off. NaN also reads as off, since no
// comparison with it is true.
TEST(VLStereoDelayDSP, ClampsRampedValuesAndSwitchesPingPongAboveOneHalf) {
    struct Case { const char* name; AUParameterAddress address; float value; float reads; };
    const Case cases[] = {
        {"time 3 is 2", Row::time, 3.0f, 2.0f},          {"negative feedback is 0", Row::feedback, -1.0f, 0.0f},
        {"mix 2 is 1", Row::dryWetMix, 2.0f, 1.0f},       {"ping-pong 0.5 is off", Row::pingPong, 0.5f, 0.0f},
        {"ping-pong 0.51 is on", Row::pingPong, 0.51f, 1.0f},
        {"NaN leaves ping-pong off", Row::pingPong, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"ramp duration in seconds", Row::rampDuration, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // A new kernel for each case keeps one case's value from showing up in the next.
        auto kernel = makeDelay(2, 44100.0);
        kernel->setParameter(c.address, c.value, true);
        EXPECT_FLOAT_EQ(kernel->getParameter(c.address), c.reads) << c.name;
    }
}

// A click on the right in ping-pong mode at 0.3 s and mix 0: half of it on the left after
// 13230 frames, half on the right after 26460; one channel feeds both lines and keeps the left.
TEST(VLStereoDelayDSP, PingPongCrossesTheChannelsAndAMonoStreamKeepsTheLeftLine) {
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto kernel = makeDelay(channels, 44100.0);
        kernel->setParameter(Row::time, 0.3f, true);
        // Mix 0 leaves only the echoes and mix 1 only the input, so the click itself does not
        // appear in the first two output channels.
        kernel->setParameter(Row::dryWetMix, 0.0f, true);
        kernel->setParameter(Row::pingPong, 1.0f, false);
        testkit::KernelBuffers buffers(channels, 30000);
        buffers.fillConstant(0.0f);
        // The left line takes the mean of both inputs: (0 + 1) / 2 = 0.5 for a click on the right
        // alone, (1 + 1) / 2 = 1 for a mono click.
        buffers.inputChannel(channels >= 2 ? 1 : 0)[0] = 1.0f;
        // The delay works on two channels only. A mark on the third shows that it passes through,
        // bit for bit.
        if (channels == 3) buffers.inputChannel(2)[5] = 0.25f;
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 30000);
        const float leftEcho = channels >= 2 ? 0.5f : 1.0f; // a mono click is both inputs
        // 0.3 as a float is 13230.0005 frames: the echo lies a hair past its frame.
        EXPECT_NEAR(buffers.outputChannel(0)[13230], leftEcho, 1e-3f);
        EXPECT_EQ(buffers.outputChannel(0)[13229], 0.0f);
        if (channels >= 2) {
            EXPECT_NEAR(buffers.outputChannel(1)[26460], 0.5f, 1e-3f);
            EXPECT_EQ(buffers.outputChannel(1)[13230], 0.0f);
        }
        if (channels == 3) {
            EXPECT_EQ(0, std::memcmp(buffers.outputChannel(2).data(), buffers.inputChannel(2).data(), 30000 * 4));
        }
    }
}

TEST(VLStereoDelayDSP, ClearAndStopActAtTheNextRender) {
    auto kernel = makeDelay(2, 44100.0);
    kernel->setParameter(Row::time, 0.01f, true);
    // With mix 0 and silent input, whatever sounds after the restart could only come from the
    // delay lines.
    kernel->setParameter(Row::dryWetMix, 0.0f, true);
    testkit::KernelBuffers click(2, 256);
    click.fillConstant(0.0f);
    click.inputChannel(0)[0] = 1.0f;
    // The echo is due at frame 441, so after these 256 frames it is still waiting in the line when
    // `clear` is called.
    testkit::renderCycle(*kernel, &click.input(), click.output(), 256);
    kernel->clear();
    kernel->stop();
    testkit::KernelBuffers quiet(2, 1024);
    quiet.fillSignal(0.5f);
    // The last argument continues the timeline: 256 frames have been rendered so far, and 256 +
    // 1024 = 1280 by the next call. While stopped, the kernel must copy its input exactly.
    testkit::renderCycle(*kernel, &quiet.input(), quiet.output(), 1024, 256);
    EXPECT_EQ(0, std::memcmp(quiet.outputChannel(0).data(), quiet.inputChannel(0).data(), 1024 * 4));
    kernel->start();
    quiet.fillConstant(0.0f);
    testkit::renderCycle(*kernel, &quiet.input(), quiet.output(), 1024, 1280);
    for (std::uint32_t f = 0; f < 1024; ++f) ASSERT_EQ(quiet.outputChannel(0)[f], 0.0f) << "the echo was dropped";
}

// Renders the kernel at 4 kHz (lines of 8000 frames, wrapped more than once) in cycles of
// `block` frames, with settings changed and gliding between cycles; both channels, frame by frame.
std::vector<float> renderScenario(bool pingPongStart, std::uint32_t block) {
    auto kernel = makeDelay(2, 4000.0);
    kernel->setParameter(Row::rampDuration, 0.2f, false);
    // At 4 kHz, 0.8 s is 3200 whole frames, while 0.0312 s is 124.8 frames and makes the kernel
    // read between samples.
    kernel->setParameter(Row::time, pingPongStart ? 0.0312f : 0.8f, true);
    kernel->setParameter(Row::feedback, 0.5f, true);
    kernel->setParameter(Row::dryWetMix, 0.4f, true);
    kernel->setParameter(Row::pingPong, pingPongStart ? 1.0f : 0.0f, true);
    constexpr std::uint32_t kTotal = 20000;
    testkit::KernelBuffers buffers(2, kTotal);
    buffers.fillSignal(0.8f, pingPongStart ? 7u : 3u);
    // A silent stretch in the input, so that the decaying echoes are compared on their own too.
    for (std::uint32_t f = 6000; f < 9000; ++f) buffers.inputChannel(0)[f] = buffers.inputChannel(1)[f] = 0.0f;
    // The changes are tied to cycle numbers, not frames: cycle 10 begins at frame 2560 with blocks
    // of 256 but at frame 370 with blocks of 37. The block size is therefore part of the scenario,
    // and a saved render matches only the size it was made with.
    for (std::uint32_t at = 0, cycle = 0; at < kTotal; at += block, ++cycle) {
        if (cycle == 10) kernel->setParameter(Row::time, 0.3f, false);
        if (cycle == 14) kernel->setParameter(Row::feedback, 0.85f, false);
        if (cycle == 30) kernel->setParameter(Row::dryWetMix, 0.9f, false);
        if (cycle == 40) kernel->setParameter(Row::pingPong, pingPongStart ? 0.0f : 1.0f, false);
        // 1.7312 s is 6924.8 frames, still inside the 8000-frame lines.
        if (cycle == 55) kernel->setParameter(Row::time, 1.7312f, false);
        // 20000 is not a multiple of either block size; the last cycle has 32 frames with blocks
        // of 256 and 20 with blocks of 37.
        const std::uint32_t frames = std::min(block, kTotal - at);
        buffers.window(at, frames);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), frames, at);
    }
    std::vector<float> out;
    // Interleaves the channels, left then right for each frame, which gives 40000 floats in the
    // layout of the saved files.
    for (std::uint32_t f = 0; f < kTotal; ++f) {
        out.push_back(buffers.outputChannel(0)[f]);
        out.push_back(buffers.outputChannel(1)[f]);
    }
    return out;
}

// Without the environment variable the path is relative to the working directory, so the tests
// must then run from the source root.
std::string fixturePath(const std::string& name) {
    const char* source = std::getenv("VELORA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/stereodelay/" + name;
}

// Renders saved from the kernel's earlier, sample-by-sample engine: the echoes, feedback,
// mix, glides and ping-pong switches stay within 1e-6 of them.
TEST(VLStereoDelayDSP, RendersAsTheSampleBySampleEngineDid) {
    struct Case { const char* file; bool pingPong; std::uint32_t block; };
    const Case cases[] = {{"normal_256.f32", false, 256}, {"pingpong_37.f32", true, 37}};
    for (const Case& c : cases) {
        const std::vector<float> rendered = renderScenario(c.pingPong, c.block);
        std::ifstream file(fixturePath(c.file), std::ios::binary);
        ASSERT_TRUE(file) << c.file;
        std::vector<float> saved(rendered.size());
        file.read(reinterpret_cast<char*>(saved.data()), static_cast<std::streamsize>(saved.size() * sizeof(float)));
        // A file shorter than the render fails here, before its missing samples could be compared
        // as zeros.
        ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(saved.size() * sizeof(float))) << c.file;
        float worst = 0.0f;
        for (std::size_t i = 0; i < saved.size(); ++i) worst = std::max(worst, std::fabs(rendered[i] - saved[i]));
        EXPECT_LE(worst, 1e-6f) << c.file;
    }
}

} // namespace
