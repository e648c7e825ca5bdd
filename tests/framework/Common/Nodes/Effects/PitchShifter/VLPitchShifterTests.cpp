/*
 * Tests the pitch shifter at two levels: its kernel alone, and its node in a running graph. The
 * kernel limits the shift it holds and adjusts the window and crossfade it passes on, which is
 * checked by running the shifter module itself with the expected settings and comparing samples
 * exactly. The node keeps the value it was given even where the kernel holds a clamped one. The
 * graph test relies on a constant source, which a pitch shift leaves unchanged.
 */
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifter.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Row = VLPitchShifterParameters;

// Has the signature that the shared checks expect of `make`, so it can be assigned to the option
// directly; the caller owns the kernel.
std::unique_ptr<VLDSPBase> makeShifter(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createPitchShifterDSP(channels, rate));
}

TEST(VLPitchShifterDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2}) {
        testkit::KernelKitOptions options;
        options.name = "pitch shifter with " + std::to_string(channels) + " channels";
        options.make = makeShifter;
        options.channelCount = channels;
        // A shift other than 0 with a short window and crossfade, so the shared checks run on a
        // kernel that is really shifting.
        options.configure = [](VLDSPBase& k) {
            k.setParameter(Row::shift, 5.0f, true);
            k.setParameter(Row::windowSize, 256.0f, true);
            k.setParameter(Row::crossfade, 64.0f, true);
        };
        testkit::runKernelChecks(options);
    }
}

// What the kernel holds and what the modules receive: the window at 2 samples or more and the
// crossfade below the window; each channel through its own instance.
TEST(VLPitchShifterDSP, ClampsAndKeepsTheWindowAndCrossfadeUsable) {
    // The first three numbers are sent to the kernel. `heldShift` is what it reports back, and the
    // last two are what its modules should run with.
    struct Case { const char* name; float shift, window, fade; float heldShift, moduleWindow, moduleFade; };
    // A window of 0 is raised to 2. A crossfade of 9000 in a window of 300 becomes 299, one less
    // than the window. Shifts stop at 24 semitones either way.
    const Case cases[] = {
        {"defaults", 0.0f, 1024.0f, 512.0f, 0.0f, 1024.0f, 512.0f},
        {"shift 30 sounds as 24", 30.0f, 500.0f, 100.0f, 24.0f, 500.0f, 100.0f},
        {"shift -30 sounds as -24", -30.0f, 500.0f, 100.0f, -24.0f, 500.0f, 100.0f},
        {"window 0", 3.0f, 0.0f, 0.0f, 3.0f, 2.0f, 0.0f},
        {"crossfade past the window", -5.0f, 300.0f, 9000.0f, -5.0f, 300.0f, 299.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kernel = makeShifter(2, 44100.0);
        kernel->setParameter(Row::shift, c.shift, true);
        kernel->setParameter(Row::windowSize, c.window, true);
        kernel->setParameter(Row::crossfade, c.fade, true);
        // Sent after the valid shift, so the checks below also show that a NaN does not replace
        // it.
        kernel->setParameter(Row::shift, std::numeric_limits<float>::quiet_NaN(), true);
        EXPECT_EQ(kernel->getParameter(Row::shift), c.heldShift);
        testkit::KernelBuffers buffers(2, 3000);
        buffers.fillSignal(0.5f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 3000);
        sp_data data;
        // One module per channel, because each keeps its own history of the signal; a shared one
        // would mix the channels.
        sp_pshift modules[2];
        for (sp_pshift& m : modules) {
            sp_pshift_init(&data, &m);
            m.shift = c.heldShift;
            m.window = c.moduleWindow;
            m.xfade = c.moduleFade;
        }
        // The modules carry state from sample to sample, so they must be fed from frame 0 onwards
        // in the order in which the kernel saw the input.
        for (int f = 0; f < 3000; ++f)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(buffers.outputChannel(ch)[f],
                          platform::soundpipe::pshiftSample(modules[ch], buffers.inputChannel(ch)[f]))
                    << ch << " " << f;
    }
}

using PitchShifterGraph = testkit::NodeGraph;

TEST_F(PitchShifterGraph, ShiftsThroughTheEngineAndPassesThroughWhenStopped) {
    // The shift of 30 is beyond the range on purpose: the node reports 30 while the kernel holds
    // 24. The window of 64 is short enough for the first 256 frames to fill the line.
    auto shifter = VLPitchShifter::create(source, 30.0, 64.0, 16.0);
    EXPECT_EQ(AUAudioUnit::registration(VLPitchShifter::ComponentDescription())->name, "Local VLPitchShifter");
    ASSERT_NE(shifter->shiftParameter(), nullptr);
    EXPECT_EQ(shifter->shiftParameter()->unit(), AudioUnitParameterUnit::RelativeSemiTones);
    EXPECT_EQ(shifter->windowSizeParameter()->unit(), AudioUnitParameterUnit::Hertz);
    EXPECT_EQ(shifter->shift(), 30.0);
    EXPECT_EQ(shifter->internalAU()->parameterWithAddress(Row::shift), 24.0f);
    EXPECT_EQ(VLPitchShifter::defaultWindowSize, 1024.0);
    EXPECT_EQ(VLPitchShifter::shiftRange, (ClosedRange<double>{-24.0, 24.0}));
    play(shifter->outputNode());
    testkit::RenderAllocationWatch watch;
    render(256);
    // A constant stays that constant once the line has filled.
    auto shifted = render(256);
    EXPECT_NEAR(shifted->floatChannelData()[0][100], 1.0f, 1e-5f);
    EXPECT_NEAR(shifted->floatChannelData()[1][100], 0.5f, 1e-5f);
    shifter->stop();
    auto passed = render(256);
    EXPECT_EQ(passed->floatChannelData()[1][100], 0.5f);
    // The watch was created after `play`, so this covers rendering both while shifting and after
    // the stop.
    EXPECT_EQ(watch.allocations(), 0u);
    std::vector<AUParameterAddress> sent;
    shifter->internalAU()->parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress a, AUValue) { sent.push_back(a); });
    // 64 is the window the node was created with, so the setter finds no change to pass on.
    shifter->setWindowSize(64.0);
    EXPECT_TRUE(sent.empty()) << "the value it holds sends nothing";
}

} // namespace
