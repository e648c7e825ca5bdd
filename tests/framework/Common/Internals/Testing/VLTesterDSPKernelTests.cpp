/*
 * Checks a kernel that gathers rendered input samples up to a set total, silences its output and
 * reports an MD5 digest of what it gathered. A test sets the total after init, since without one
 * nothing is collected, then runs render cycles and reads the counter and the digest.
 */
#include "framework/Common/Internals/Testing/VLTesterDSPKernel.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stereo input whose frame f carries (f + 1) / 8 on the left and its negative on the right.
struct Rig {
    // The buffer lists point into the vectors of the same object, so a copied Rig would still
    // refer to the original's storage. The outputs start at 9 so that silence written by the
    // kernel can be told from untouched memory.
    std::vector<float> left, right, outLeft, outRight;
    AudioBufferList in, out;
    explicit Rig(std::uint32_t frames) : left(frames), right(frames), outLeft(frames, 9.0f), outRight(frames, 9.0f) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            left[f] = static_cast<float>(f + 1) * 0.125f;
            right[f] = -left[f];
        }
        in.mNumberBuffers = out.mNumberBuffers = 2;
        in.mBuffers[0].mData = left.data();
        in.mBuffers[1].mData = right.data();
        out.mBuffers[0].mData = outLeft.data();
        out.mBuffers[1].mData = outRight.data();
    }
};

void renderCycle(VLTesterDSPKernel& kernel, Rig& rig, std::uint32_t frames)
{
    kernel.setBuffers(&rig.in, &rig.out);
    AudioTimeStamp t{};
    // Marks only the processing call as render-thread work; the buffers are set before the scope
    // opens.
    platform::RenderThreadScope scope;
    kernel.processWithEvents(&t, frames, nullptr);
}

TEST(VLTesterDSPKernel, StereoInputCollectsTheFirstFramesLeftAndRightAlternating)
{
    VLTesterDSPKernel kernel;
    kernel.init(2, 44100.0);
    // The total counts single samples, not frames: 8 stereo samples are the first four of the 16
    // frames.
    ASSERT_TRUE(kernel.setTotalSamples(8));
    Rig rig(16);
    // Created after the buffers and the total are set, and read before digest builds its string,
    // so only the render cycle is counted.
    testkit::RenderAllocationWatch watch;
    renderCycle(kernel, rig, 16);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(kernel.samples.load(), 8u);
    // MD5 of 0.125, -0.125, 0.25, -0.25, 0.375, -0.375, 0.5, -0.5 as little-endian floats.
    EXPECT_EQ(kernel.digest(), "8d83d0870261e4727dd617cdc1d4bac4");
    EXPECT_EQ(kernel.digest(), "8d83d0870261e4727dd617cdc1d4bac4"); // reading again gives the same
    for (std::uint32_t f = 0; f < 16; ++f) {
        ASSERT_EQ(rig.outLeft[f], 0.0f);
        ASSERT_EQ(rig.outRight[f], 0.0f);
    }
}

TEST(VLTesterDSPKernel, CollectionStopsAtTheTotalAndWhileStopped)
{
    VLTesterDSPKernel kernel;
    kernel.init(2, 44100.0);
    ASSERT_TRUE(kernel.setTotalSamples(5));
    Rig rig(4);
    kernel.stop();
    renderCycle(kernel, rig, 4);
    EXPECT_EQ(kernel.samples.load(), 0u);
    kernel.start();
    // Two stereo frames bring four samples. The next cycle adds only the left sample of its first
    // frame, reaching 5.
    renderCycle(kernel, rig, 2);
    EXPECT_EQ(kernel.samples.load(), 4u);
    renderCycle(kernel, rig, 4);
    EXPECT_EQ(kernel.samples.load(), 5u); // an odd total ends inside a frame
    renderCycle(kernel, rig, 4);
    EXPECT_EQ(kernel.samples.load(), 5u);
}

TEST(VLTesterDSPKernel, WithoutATestModuleTheDigestIsEmptyAndNothingIsCollected)
{
    VLTesterDSPKernel kernel;
    kernel.init(2, 48000.0);
    EXPECT_NE(kernel.sp, nullptr);
    EXPECT_EQ(kernel.sp->rand, VLTesterDSPKernel::kRandomSeed);
    Rig rig(8);
    renderCycle(kernel, rig, 8);
    EXPECT_EQ(kernel.samples.load(), 0u);
    EXPECT_EQ(kernel.digest(), "");
    EXPECT_EQ(rig.outLeft[3], 0.0f);
}

} // namespace
