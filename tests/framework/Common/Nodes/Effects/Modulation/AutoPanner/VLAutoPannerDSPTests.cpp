/*
 * Checks the auto-panner kernel against a reference built from the same oscillator and panning
 * functions, and against positions worked out by hand. makePanner loads a wavetable into a new
 * kernel and triangle supplies the usual one; a constant table replaces it where the pan must
 * depend on depth alone. The oscillator's phase runs on from frame to frame, so the reference has
 * to start at phase 0 and step once per frame in line with the kernel. The last test covers the
 * two states in which the input comes through untouched.
 */
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerDSP.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = VLAutoPannerParameters;

std::unique_ptr<VLDSPBase> makePanner(int channels, const std::vector<float>& table, double rate = 44100.0) {
    std::unique_ptr<VLDSPBase> k(createAutoPannerDSP(channels, rate));
    // The table gets its size before its values are written, and init and reset come last, so the
    // oscillator starts from the beginning of a filled table.
    k->setupWaveform(static_cast<std::uint32_t>(table.size()));
    for (std::uint32_t i = 0; i < table.size(); ++i) k->setWaveformValue(i, table[i]);
    k->init(channels, rate);
    k->reset();
    return k;
}

// One cycle of a 0-to-1 triangle: 0 at the start, 1 halfway.
std::vector<float> triangle(std::uint32_t n = 256) {
    std::vector<float> t(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n);
        // With 256 points, index 64 gives 0.5, index 128 gives the peak 1 and index 192 is back at
        // 0.5.
        t[i] = x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
    }
    return t;
}

TEST(VLAutoPannerDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "auto-panner with " + std::to_string(channels) + " channels";
        // A constant table of 1: the pan is the depth, which glides.
        options.make = [](int c, double rate) { return makePanner(c, std::vector<float>(16, 1.0f), rate); };
        options.channelCount = channels;
        // 0.05 s at 44100 Hz is 2205 frames, matching the ramp length in the step below.
        options.configure = [](VLDSPBase& k) { k.setParameter(Row::rampDuration, 0.05f, false); };
        // A table value of 1 makes the pan (2 x 1 - 1) x depth, so a depth going from 0 to 1 moves
        // the image from the centre to hard right.
        options.step = testkit::ParameterStep{Row::depth, 0.0f, 1.0f, 2205, 0.003f, 0};
        testkit::runKernelChecks(options);
    }
}

// The pan follows (2v - 1) x depth of the oscillator, held to -1...1; every frame the equal-power
// law of the panner module places the pair; one channel feeds both sides and keeps the left.
TEST(VLAutoPannerDSP, PansByTheOscillatorUnderTheStereoRule) {
    struct Case { const char* name; int channels; float depth; };
    const Case cases[] = {
        {"stereo at depth 1", 2, 1.0f},
        {"stereo at depth 3 is held at full swing", 2, 3.0f},
        {"depth 0 keeps the centre", 2, 0.0f},
        {"mono", 1, 0.7f},
        {"a third channel is copied", 3, 0.5f},
    };
    const auto table = triangle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makePanner(c.channels, table);
        kernel->setParameter(Row::frequency, 7.0f, true);
        kernel->setParameter(Row::depth, c.depth, true);
        testkit::KernelBuffers buffers(c.channels, 2000);
        buffers.fillSignal(0.8f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 2000);
        sp_data data;
        sp_ftbl* ft = nullptr;
        // The reference owns its table, allocated here and released by sp_ftbl_destroy at the end
        // of the case. It gets a copy of the points loaded into the kernel.
        sp_ftbl_create(&data, &ft, table.size());
        std::copy(table.begin(), table.end(), ft->tbl);
        sp_osc osc;
        sp_osc_init(&data, &osc, ft, 0.0f);
        osc.freq = 7.0f;
        // Amplitude 1 keeps the oscillator in the table's own range of 0 to 1, which the mapping
        // to a pan relies on.
        osc.amp = 1.0f;
        const auto& inL = buffers.inputChannel(0);
        const auto& inR = buffers.inputChannel(c.channels >= 2 ? 1 : 0);
        for (int f = 0; f < 2000; ++f) {
            const float v = platform::soundpipe::oscStep(osc);
            // At depth 3 a table value of 0.75 gives 0.5 x 3 = 1.5, held to 1; at depth 0.7 the
            // peak gives 0.7.
            const float pan = std::clamp((2.0f * v - 1.0f) * c.depth, -1.0f, 1.0f);
            float l = 0.0f;
            float r = 0.0f;
            platform::soundpipe::panstFrame(pan, inL[f], inR[f], l, r);
            // Exact equality holds only while the kernel does the same float operations in the
            // same order as this loop.
            ASSERT_EQ(buffers.outputChannel(0)[f], l) << f;
            if (c.channels >= 2) {
                ASSERT_EQ(buffers.outputChannel(1)[f], r) << f;
            }
            if (c.channels >= 3) {
                ASSERT_EQ(buffers.outputChannel(2)[f], buffers.inputChannel(2)[f]) << f;
            }
        }
        sp_ftbl_destroy(&ft);
    }
}

// At 0.5 Hz over a 0-to-1 table the image goes from hard left to hard right and back in 2 s.
TEST(VLAutoPannerDSP, HalfAHertzMovesTheImageAcrossAndBackEveryTwoSeconds) {
    auto kernel = makePanner(2, triangle());
    kernel->setParameter(Row::frequency, 0.5f, true);
    // 88200 frames are 2 s, exactly one cycle at 0.5 Hz.
    testkit::KernelBuffers buffers(2, 88200);
    buffers.fillConstant(1.0f);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 88200);
    const auto& left = buffers.outputChannel(0);
    const auto& right = buffers.outputChannel(1);
    EXPECT_NEAR(left[0], 1.0f, 1e-4f);
    EXPECT_NEAR(right[0], 0.0f, 1e-4f);
    // Halfway through the cycle the triangle peaks at 1, so the pan is 1 and the left side falls
    // silent.
    EXPECT_NEAR(left[44100], 0.0f, 1e-3f);
    EXPECT_NEAR(right[44100], 1.0f, 1e-3f);
    // The last frame is one step short of the wrap, so the image is almost, not exactly, back at
    // hard left.
    EXPECT_NEAR(left[88199], 1.0f, 1e-3f);
    // A quarter of the way the table reads 0.5 and the pan is 0: equal power gives both sides the
    // square root of 0.5, about 0.707.
    EXPECT_NEAR(left[22050], std::sqrt(0.5f), 1e-3f);
}

TEST(VLAutoPannerDSP, StoppedOrWithoutATableEveryChannelPassesThrough) {
    // This kernel never gets a waveform, while the other one has a table but is stopped.
    std::unique_ptr<VLDSPBase> bare(createAutoPannerDSP(2, 44100.0));
    auto stopped = makePanner(3, triangle());
    stopped->stop();
    for (VLDSPBase* kernel : {bare.get(), stopped.get()}) {
        const int channels = kernel == bare.get() ? 2 : 3;
        testkit::KernelBuffers buffers(channels, 512);
        buffers.fillSignal(0.6f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
        // Comparing the raw bytes, 512 floats of 4 bytes, rules out even a gain that only rounds
        // differently.
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), 512 * 4)) << c;
    }
}

} // namespace
