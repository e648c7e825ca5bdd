/*
 * Runs each filter kernel in the shared table through the same checks: limits and defaults, ramps,
 * stopping, separate channels and stability. Tests for the Korg cutoff offset and the modes of the
 * parametric equalisers stand beside them. In most tests a kernel is made, its parameters are set,
 * a buffer is rendered and the output is compared. A value set with true is held at once, while
 * one set with false glides and shows only after a render step.
 */
#include "FilterMembers.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using filtertest::KernelMember;

// Makes a table entry's kernel and takes ownership of it, with stereo at 44100 Hz as the usual
// case.
std::unique_ptr<VLDSPBase> make(const KernelMember& m, int channels = 2, double rate = 44100.0) {
    return std::unique_ptr<VLDSPBase>(m.make(channels, rate));
}

TEST(VLFilterDSP, EveryMemberPassesTheSharedKernelChecks) {
    for (const KernelMember& m : filtertest::kKernelMembers) {
        for (int channels : {1, 2}) {
            testkit::KernelKitOptions options;
            options.name = std::string(m.name) + " with " + std::to_string(channels) + " channels";
            // Capturing m by reference is sound because it refers to an element of the
            // namespace-level table, which outlives the options.
            options.make = [&m](int c, double r) { return make(m, c, r); };
            options.channelCount = channels;
            // The short ramp keeps the step check brief: 882 frames of glide plus a settling time
            // of 3000 makes 3882.
            options.configure = [&m](VLDSPBase& k) { k.setParameter(m.rampDuration, 0.02f, false); };
            // 0.02 s at 44100 Hz is 882 frames.
            if (m.glides)
                options.step = testkit::ParameterStep{m.stepAddress, m.stepFrom, m.stepTo, 882 + m.settleFrames,
                                                      m.maximumJump, 0};
            testkit::runKernelChecks(options);
        }
    }
}

TEST(VLFilterDSP, EveryMemberStartsAtItsDefaultsAndClampsOnlyInTheKernel) {
    for (const KernelMember& m : filtertest::kKernelMembers) {
        SCOPED_TRACE(m.name);
        auto kernel = make(m);
        for (const VLNodeParameter& row : m.table) {
            SCOPED_TRACE(row.identifier);
            EXPECT_EQ(kernel->getParameter(row.address), row.defaultValue);
            struct Case { float set; float expected; };
            const float nan = std::numeric_limits<float>::quiet_NaN();
            const float inf = std::numeric_limits<float>::infinity();
            // The order matters, as each case starts from the value the one before it left. The
            // third leaves the row at its minimum, so an infinity that reads back as the minimum
            // was ignored; clamping would have given the maximum.
            const Case cases[] = {{row.minimum - 5.0f, row.minimum},
                                  {row.maximum + 10000.0f, row.maximum},
                                  {row.minimum, row.minimum},
                                  {nan, row.minimum},      // ignored: the previous value stays
                                  {inf, row.minimum},
                                  {-inf, row.minimum},
                                  {row.maximum, row.maximum}};
            for (const Case& c : cases) {
                kernel->setParameter(row.address, c.set, true);
                EXPECT_EQ(kernel->getParameter(row.address), c.expected) << "set " << c.set;
            }
        }
        // The address just past the ramp duration belongs to no parameter, so the write must have
        // no effect.
        kernel->setParameter(m.rampDuration + 1, 5.0f, true);
        EXPECT_EQ(kernel->getParameter(m.rampDuration + 1), 0.0f) << "an unknown address reads 0";
    }
}

TEST(VLFilterDSP, RampDurationSetsEveryRampAndAChangeLandsAtItsEnd) {
    for (const KernelMember& m : filtertest::kKernelMembers) {
        SCOPED_TRACE(m.name);
        auto kernel = make(m, 1);
        EXPECT_FLOAT_EQ(kernel->getParameter(m.rampDuration), 10000.0f / 44100.0f) << "10000 frames until set";
        // The ramp duration itself does not glide: it reads back at once although it is set with
        // false. 0.01 s at 44100 Hz is 441 frames.
        kernel->setParameter(m.rampDuration, 0.01f, false);
        EXPECT_FLOAT_EQ(kernel->getParameter(m.rampDuration), 441.0f / 44100.0f);
        // Every row glides over 441 frames: a change is taken at the next step of 8 frames
        // and reaches its goal at the first step past 441 frames.
        for (const VLNodeParameter& row : m.table) kernel->setParameter(row.address, row.minimum, false);
        for (const VLNodeParameter& row : m.table)
            EXPECT_EQ(kernel->getParameter(row.address), row.defaultValue) << "the goal changes at the next step";
        testkit::KernelBuffers buffers(1, 512);
        buffers.fillSignal(0.5f);
        // A single step of 8 frames is enough. getParameter reports the goal of the glide, so it
        // shows the minimum while the sound still has most of the 441 frames to go.
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 8);
        for (const VLNodeParameter& row : m.table) EXPECT_EQ(kernel->getParameter(row.address), row.minimum);
    }
}

TEST(VLFilterDSP, AStoppedMemberCopiesItsInputOnEveryChannel) {
    for (const KernelMember& m : filtertest::kKernelMembers) {
        SCOPED_TRACE(m.name);
        // Longer than the string resonator's delay at its default fundamental.
        constexpr std::uint32_t kFrames = 1000;
        for (int channels : {1, 2, 3}) {
            auto kernel = make(m, channels);
            // Mid-range values: the equalisers' defaults leave a signal unchanged.
            for (const VLNodeParameter& row : m.table)
                kernel->setParameter(row.address, 0.5f * (row.minimum + row.maximum), true);
            kernel->stop();
            EXPECT_FALSE(kernel->isPlaying());
            testkit::KernelBuffers buffers(channels, kFrames);
            buffers.fillSignal(1000.0f);
            testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), kFrames);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(0, std::memcmp(buffers.outputChannel(c).data(), buffers.inputChannel(c).data(), kFrames * 4));
            kernel->start();
            // The same input is rendered again after the restart and must now come out changed.
            // This shows that the exact copy above came from the stop and not from settings that
            // leave the signal as it is.
            testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), kFrames);
            EXPECT_NE(0, std::memcmp(buffers.outputChannel(0).data(), buffers.inputChannel(0).data(), kFrames * 4));
        }
    }
}

TEST(VLFilterDSP, EveryChannelFiltersItsOwnSignal) {
    // Equal signals on all channels give equal outputs: no channel's state leaks into another.
    for (const KernelMember& m : filtertest::kKernelMembers) {
        SCOPED_TRACE(m.name);
        auto kernel = make(m, 3);
        testkit::KernelBuffers buffers(3, 1024);
        buffers.fillSignal(0.5f);
        buffers.inputChannel(1) = buffers.inputChannel(0);
        buffers.inputChannel(2) = buffers.inputChannel(0);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 1024);
        // Whole channels are compared for exact equality, sample by sample.
        EXPECT_EQ(buffers.outputChannel(1), buffers.outputChannel(0));
        EXPECT_EQ(buffers.outputChannel(2), buffers.outputChannel(0));
    }
}

TEST(VLFilterDSP, TheKorgCutoffReachesItsModuleOneTenThousandthOfAHertzLower) {
    using Korg = VLKorgLowPassFilterParameters;
    // Floats just below 1000 are about 0.000061 apart, so 1000 - 0.0001 lands two steps down, at
    // 999.999878.
    EXPECT_EQ(Korg::moduleValue(Korg::cutoffFrequency, 1000.0f), 999.999878f);
    EXPECT_EQ(Korg::moduleValue(Korg::cutoffFrequency, 0.0f), -0.0001f);
    // Only the cutoff is shifted; the resonance passes unchanged.
    EXPECT_EQ(Korg::moduleValue(Korg::resonance, 1.0f), 1.0f);
    auto kernel = std::unique_ptr<VLDSPBase>(createKorgLowPassFilterDSP(1, 44100.0));
    kernel->setParameter(Korg::cutoffFrequency, 1000.0f, true);
    EXPECT_EQ(kernel->getParameter(Korg::cutoffFrequency), 1000.0f) << "read back unadjusted";
    // Clamping acts on the value that is held: -3 reads back as 0, and the small shift does not
    // show in it.
    kernel->setParameter(Korg::cutoffFrequency, -3.0f, true);
    EXPECT_EQ(kernel->getParameter(Korg::cutoffFrequency), 0.0f);
}

TEST(VLFilterDSP, TheParametricEqualisersDifferOnlyInTheModeTheirModulesKeep) {
    VLDSPBase* (*const makers[])(int, double) = {createPeakingParametricEqualizerFilterDSP,
                                                  createLowShelfParametricEqualizerFilterDSP,
                                                  createHighShelfParametricEqualizerFilterDSP};
    std::vector<std::vector<float>> outputs;
    // This local make hides the helper of the same name and is the raw factory, hence the
    // unique_ptr around its result.
    for (auto make : makers) {
        auto kernel = std::unique_ptr<VLDSPBase>(make(1, 44100.0));
        // The address also indexes the list of values: 0 takes 2000, 1 takes 4 and 2 takes 1. At
        // the defaults the equalisers leave a signal unchanged, so all three outputs would be
        // equal and the checks below would fail.
        for (AUParameterAddress a : {0u, 1u, 2u}) kernel->setParameter(a, std::array{2000.0f, 4.0f, 1.0f}[a], true);
        kernel->init(1, 44100.0); // a repeated init keeps the mode
        testkit::KernelBuffers buffers(1, 2048);
        buffers.fillSignal(0.5f);
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 2048);
        outputs.push_back(buffers.outputChannel(0));
    }
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0], outputs[2]);
    EXPECT_NE(outputs[1], outputs[2]);
}

TEST(VLFilterDSP, StaysFiniteOverEveryRangeAtEveryRate) {
    for (const KernelMember& m : filtertest::kKernelMembers) {
        for (double rate : {22050.0, 44100.0, 96000.0, 192000.0}) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(rate));
            // Each bit of corner chooses the maximum or the minimum for one row, which covers
            // every combination of extremes. With three rows there are 8 corners, and corner 5,
            // binary 101, puts rows 0 and 2 at their maximum and row 1 at its minimum. Each
            // further row doubles the work.
            for (int corner = 0; corner < (1 << m.table.size()); ++corner) {
                // A new kernel for each corner, so that no filter state carries over from the last
                // one.
                auto kernel = make(m, 1, rate);
                // The row index serves as the address, so each table must list its rows in address
                // order starting from 0.
                for (std::size_t i = 0; i < m.table.size(); ++i)
                    kernel->setParameter(i, (corner >> i) & 1 ? m.table[i].maximum : m.table[i].minimum, true);
                testkit::KernelBuffers buffers(1, 4096);
                buffers.fillSignal(1.0f);
                testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 4096);
                // The bound of 10000 also catches a filter that is growing without limit but has
                // not yet overflowed within 4096 frames.
                for (float y : buffers.outputChannel(0)) ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 1e4f) << corner;
            }
        }
    }
}

} // namespace
