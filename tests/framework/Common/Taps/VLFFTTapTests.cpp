/*
 * Checks the spectrum an FFT tap publishes for signals whose bins are known beforehand. Each test
 * plays a sum of sines, creates a tap with a buffer as long as the transform and renders just
 * enough frames to fill it once. The tests then remove the node's tap by hand, since they don't
 * rely on the tap object to do so.
 */
#include "framework/Common/Taps/FFTTap/VLFFTTap.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "support/NodeGraph.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A sum of unit sines, each at the centre of one bin of an n-point transform.
class BinSines : public AVAudioNode {
public:
    BinSines(std::vector<int> bins, int n) : bins_(std::move(bins)), n_(n) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            const double t = static_cast<double>(cycle.sampleTime + f);
            double v = 0.0;
            // Bin 64 of 1024 repeats after 16 frames, so 1024 frames in a row hold 64 whole cycles
            // wherever they start, and nothing leaks into other bins.
            for (int bin : bins_) v += std::sin(2.0 * std::numbers::pi * bin * t / n_);
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = static_cast<float>(v);
        }
    }

private:
    std::vector<int> bins_;
    int n_;
};

class VLFFTTapTest : public testkit::NodeGraph {
protected:
    std::shared_ptr<VLNode> sines(std::vector<int> bins, int n) {
        auto node = std::make_shared<VLNode>(std::make_shared<BinSines>(std::move(bins), n), true);
        play(node->avAudioUnitOrNode());
        return node;
    }
};

} // namespace

TEST_F(VLFFTTapTest, AUnitSineGivesItsBinTheScaledSquaredMagnitude) {
    const int n = 1024;
    auto node = sines({64}, n);
    auto tap = VLFFTTap::create(node, VLSettings::BufferLength::samples1024);
    ASSERT_EQ(tap->fftData().size(), std::size_t(n / 2));
    render(n);
    // |X| = n/2 for a unit sine at a bin centre; scaled by 10/(2n) that is 2.5, squared 6.25.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return tap->fftData()[64] > 0.0; }, testkit::kHungTestSeconds));
    EXPECT_NEAR(tap->fftData()[64], 6.25, 1e-3);
    for (int k : {0, 10, 63 - 2, 66, 200, 511}) EXPECT_LT(tap->fftData()[k], 1e-6) << "bin " << k;
    node->avAudioUnitOrNode()->removeTap(0);
}

TEST_F(VLFFTTapTest, OnlyTheFirst512BinsArePublished) {
    const int n = 2048;
    auto node = sines({100, 700}, n);
    auto tap = VLFFTTap::create(node, VLSettings::BufferLength::samples2048);
    ASSERT_EQ(tap->fftData().size(), std::size_t(n / 2));
    render(n / 2);
    render(n / 2);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return tap->fftData()[100] > 0.0; }, testkit::kHungTestSeconds));
    // The peak doesn't depend on the length: for n = 2048 it is 1024 * 10 / 4096 = 2.5, squared
    // 6.25.
    EXPECT_NEAR(tap->fftData()[100], 6.25, 1e-3);
    // Bin 100 has arrived by now, so a zero here means bin 700 was held back, although its sine is
    // just as strong.
    EXPECT_EQ(tap->fftData()[700], 0.0);
    node->avAudioUnitOrNode()->removeTap(0);
}

TEST_F(VLFFTTapTest, ABufferAfterTheTapIsGoneIsLoggedAndSkipped) {
    auto node = sines({8}, 512);
    auto tap = VLFFTTap::create(node, VLSettings::BufferLength::samples512);
    platform::CapturedLog log;
    // This frees the tap object but leaves the node's tap installed, so the next buffer finds its
    // owner gone.
    tap.reset();
    render(512);
    EXPECT_TRUE(testkit::waitForLogLine(log, "Unable to create strong reference to self"));
    node->avAudioUnitOrNode()->removeTap(0);
}
