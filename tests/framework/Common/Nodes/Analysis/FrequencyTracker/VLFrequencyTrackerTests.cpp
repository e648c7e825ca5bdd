/*
 * Feeds synthetic sine tones through a frequency tracker's audio unit and compares the reported
 * pitch and level with the values the tone was built from. The fixture installs a new engine and
 * captures the log; a test then creates a tracker, gives both buses a format, and either lets the
 * renderer drive the unit or allocates render resources by hand. Hop size and peak count are read
 * back from the kernel's `ptrack` state, and only while resources are allocated. The last test
 * leaves the node out and runs the shared kernel checks on the DSP kernel alone.
 */
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTracker.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Works from the absolute frame number instead of a running phase, so a test can recompute any
// sample later and compare it exactly. The peak is 0.5, which gives an RMS of 0.5/√2, about 0.354.
float tone(double hz, double rate, std::int64_t frame) {
    return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
}

class FrequencyTracker : public ::testing::Test {
protected:
    void SetUp() override {
        // The refusal test searches the captured log, so logging must be on before a tracker is
        // created.
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }
    // Both buses of the tracker's unit at `rate` Hz with `channels` channels.
    static void setFormat(VLFrequencyTrackerAudioUnit& unit, double rate, std::uint32_t channels,
                          std::uint32_t inputChannels = 0) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(unit.outputBus()->setFormat(*AVAudioFormat::standardFormat(rate, channels)));
        // An `inputChannels` of 0 means the same count as the output. The allocation test passes 1
        // against 2 to provoke a mismatch.
        ASSERT_TRUE((*unit.inputBusses())[0]->setFormat(
            *AVAudioFormat::standardFormat(rate, inputChannels ? inputChannels : channels)));
    }
    // Matches a part of a message, so callers give only the distinctive words and the offending
    // number.
    bool logged(const std::string& text) const {
        for (const auto& message : log_.messages())
            if (message.find(text) != std::string::npos) return true;
        return false;
    }
    platform::CapturedLog log_;
};

TEST_F(FrequencyTracker, IsAnEffectUnitWithNoParametersThatTracksFromConstruction) {
    auto tracker = VLFrequencyTracker::create(nullptr);
    ASSERT_NE(tracker->internalAU(), nullptr);
    const auto registration = AUAudioUnit::registration(VLFrequencyTracker::ComponentDescription());
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->name, "Local VLFrequencyTracker");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_EQ(registration->description.componentType, platform::fourCharCode("aufx"));
    EXPECT_EQ(registration->description.componentSubType, platform::fourCharCode("ptrk"));
    EXPECT_TRUE(tracker->internalAU()->parameterTree()->allParameters().empty());
    EXPECT_TRUE(tracker->isStarted());
    EXPECT_EQ(tracker->frequency(), 0.0);
    EXPECT_EQ(tracker->amplitude(), 0.0);
}

TEST_F(FrequencyTracker, TracksTheMeanOfTheChannelsAtTheRealRateWithoutScaling) {
    // In the second case the right channel is silent, so the mean is half the left: its peak is
    // 0.25 and its RMS about 0.177, while the pitch stays 440 Hz. A tracker that read the left
    // channel alone would report twice that level.
    struct Case {
        const char* name;
        double rate;
        std::uint32_t channels;
        double hz;
        float rightGain; // the right channel is the left times this
        double rms;      // of the channels' mean
    } cases[] = {{"stereo at 48 kHz", 48000, 2, 440, 1.0f, 0.5 / std::sqrt(2.0)},
                 {"one channel of two at 44.1 kHz", 44100, 2, 440, 0.0f, 0.25 / std::sqrt(2.0)},
                 {"mono at 96 kHz", 96000, 1, 261.63, 1.0f, 0.5 / std::sqrt(2.0)}};
    for (const auto& c : cases) {
        auto tracker = VLFrequencyTracker::create(nullptr, 2048, 20);
        auto& unit = *tracker->internalAU();
        setFormat(unit, c.rate, c.channels);
        testkit::UnitRenderer renderer(unit, c.channels, [&](std::uint32_t channel, std::int64_t frame) {
            return tone(c.hz, c.rate, frame) * (channel == 0 ? 1.0f : c.rightGain);
        });
        testkit::RenderAllocationWatch watch;
        // 64 cycles of 512 make 32768 frames, sixteen hops of 2048, so the estimates have settled
        // before they are read.
        for (int cycle = 0; cycle < 64; ++cycle) ASSERT_EQ(renderer.render(512), noErr) << c.name;
        EXPECT_EQ(watch.allocations(), 0u) << c.name;
        // The tolerance is relative: 0.3 % is 1.32 Hz at 440 Hz and about 0.78 Hz at 261.63 Hz.
        EXPECT_NEAR(tracker->frequency(), c.hz, c.hz * 0.003) << c.name;
        EXPECT_NEAR(tracker->amplitude(), c.rms, 0.01) << c.name;
        // The first frame, one inside a cycle and the last one rendered. Exact equality is
        // possible because the expected value repeats the source's own float expression.
        for (std::int64_t f : {0, 777, 32767})
            for (std::uint32_t ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(renderer.output(ch)[static_cast<std::size_t>(f)],
                          tone(c.hz, c.rate, f) * (ch == 0 ? 1.0f : c.rightGain))
                    << c.name << ": the audio passes unchanged";
        unit.deallocateRenderResources();
    }
}

TEST_F(FrequencyTracker, StopZeroesTheEstimatesWhileTheAudioStillPasses) {
    auto tracker = VLFrequencyTracker::create(nullptr, 1024, 20);
    auto& unit = *tracker->internalAU();
    setFormat(unit, 44100, 2);
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t, std::int64_t frame) { return tone(440, 44100, frame); });
    for (int cycle = 0; cycle < 16; ++cycle) renderer.render(512);
    EXPECT_NEAR(tracker->frequency(), 440, 2);
    tracker->stop();
    EXPECT_FALSE(tracker->isStarted());
    // One frame is enough for the stop to show in the estimates. The 16 cycles before it covered
    // frames 0 to 8191, so this is frame 8192, the one compared below.
    renderer.render(1);
    EXPECT_EQ(tracker->frequency(), 0.0);
    EXPECT_EQ(tracker->amplitude(), 0.0);
    EXPECT_EQ(renderer.output(0)[8192], tone(440, 44100, 8192));
    tracker->start();
    // 2048 frames are two hops of 1024, enough for the estimate to return after the restart.
    for (int cycle = 0; cycle < 4; ++cycle) renderer.render(512);
    EXPECT_NEAR(tracker->frequency(), 440, 2);
    unit.deallocateRenderResources();
}

TEST_F(FrequencyTracker, HopSizeAndPeakCountTakeEffectAtTheNextAllocation) {
    auto tracker = VLFrequencyTracker::create(nullptr, 512, 10);
    auto& unit = *tracker->internalAU();
    setFormat(unit, 44100, 2);
    ASSERT_TRUE(unit.allocateRenderResources());
    EXPECT_EQ(unit.kernel().ptrack->hopSize, 512);
    // The setters leave the running state alone: the hop size still reads 512 until the resources
    // are released and allocated again.
    unit.setHopSize(2048);
    unit.setPeakCount(30);
    EXPECT_EQ(unit.kernel().ptrack->hopSize, 512);
    unit.deallocateRenderResources();
    ASSERT_TRUE(unit.allocateRenderResources());
    EXPECT_EQ(unit.kernel().ptrack->hopSize, 2048);
    EXPECT_EQ(unit.kernel().ptrack->peakCount, 30);
    unit.deallocateRenderResources();

    // Two output channels against one input channel: the allocation reports an error value and
    // does not adapt the channels.
    setFormat(unit, 44100, 2, 1);
    const auto mismatch = unit.allocateRenderResources();
    ASSERT_FALSE(mismatch.has_value());
    EXPECT_EQ(mismatch.error().code, -10875);
}

TEST_F(FrequencyTracker, RefusesHopSizesAndPeakCountsOutOfRangeWithALoggedError) {
    struct Case {
        // 64 bits wide, so that numbers beyond an int reach the check whole. Cut to 32 bits, 2^33
        // would be 0 and the message could not name 8589934592.
        std::int64_t hop, peaks;
        const char* message;
        // A refused value is replaced by a fallback, not moved to the nearest limit: hop -1 gives
        // 4096 and peak count 0 gives 20. The valid value of the pair is kept, as with hop 1024.
        int expectedHop, expectedPeaks;
    } cases[] = {{-1, 20, "hop size -1", 4096, 20},
                 {std::int64_t{1} << 33, 20, "hop size 8589934592", 4096, 20},
                 {1024, 0, "peak count 0", 1024, 20},
                 {1024, 5000000000, "peak count 5000000000", 1024, 20}};
    for (const auto& c : cases) {
        // Without this, a message from an earlier case could satisfy the search.
        log_.clear();
        auto tracker = VLFrequencyTracker::create(nullptr, c.hop, c.peaks);
        EXPECT_TRUE(logged(c.message)) << c.message;
        auto& unit = *tracker->internalAU();
        setFormat(unit, 44100, 2);
        ASSERT_TRUE(unit.allocateRenderResources());
        EXPECT_EQ(unit.kernel().ptrack->hopSize, c.expectedHop) << c.message;
        EXPECT_EQ(unit.kernel().ptrack->peakCount, c.expectedPeaks) << c.message;
        unit.deallocateRenderResources();
    }
}

TEST(FrequencyTrackerKernel, PassesTheKernelChecks) {
    auto options = testkit::firstGenerationOptions<VLFrequencyTrackerDSPKernel>("frequency tracker");
    options.configure = [](VLDSPBase& base) {
        auto& kernel = testkit::firstGenerationKernel<VLFrequencyTrackerDSPKernel>(base);
        // Stored ahead of `init`, in keeping with the rule that a hop size takes effect when the
        // tracker is set up.
        kernel.hopSize.store(256);
        kernel.init(kernel.channels, 44100);
    };
    testkit::runKernelChecks(options);
}

} // namespace
