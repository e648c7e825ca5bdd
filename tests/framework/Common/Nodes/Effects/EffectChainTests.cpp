/*
 * A generated sine runs through nine effects in series on one engine, and the stages are stopped
 * and restarted one after another while blocks are rendered. Each output sample is checked for
 * being finite and for its distance from the sample before it. The loudest sample is kept for a
 * check at the end that the chain neither fell silent nor grew too loud. An allocation watch spans
 * the whole loop, so switching a stage must not allocate or release memory either.
 */
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// A 220 Hz sine of peak 0.25 on both channels.
class SineSource : public AVAudioNode {
public:
    // With no inputs the node is a pure generator and the engine has nothing to pull before it.
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            // The phase comes from a running frame count, not from the block start, so consecutive
            // blocks join without a jump that the step check would blame on an effect.
            const auto x = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 220.0 * (frame_ + f) / 44100.0));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = x;
        }
        // Advanced after the loop, since the samples above use the count as the start of the
        // block.
        frame_ += cycle.frameCount;
    }

private:
    std::int64_t frame_ = 0;
};

// One cycle of a sine between 0 and 1 in 4096 points, as the instrument's modulation tables.
std::shared_ptr<VLTable> unipolarSine() {
    std::vector<float> points(4096);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<float>(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 4096.0));
    return std::make_shared<VLTable>(std::move(points));
}

using EffectChain = testkit::NodeGraph;

// The instrument's stages and the auto-panner in a row on the engine, each stopped and started again while the
// chain renders: the output stays finite, bounded and without a step larger than the signal's.
TEST_F(EffectChain, EveryStageStopsAndStartsWhileTheChainRendersWithoutAllocating) {
    auto sine = std::make_shared<VLNode>(std::make_shared<SineSource>(), true);
    auto envelope = VLAmplitudeEnvelope::create(sine, 0.01, 0.1, 0.8, 0.05);
    auto phaser = VLPhaser::create(envelope);
    auto chorus = VLChorus::create(phaser);
    auto flanger = VLFlanger::create(chorus);
    auto distortion = VLTanhDistortion::create(flanger);
    auto delay = VLStereoDelay::create(distortion, 2, 0.05, 0.5, 0.5, true);
    auto reverb = VLCostelloReverb::create(delay);
    auto tremolo = VLTremolo::create(reverb, 10.0, 1.0, unipolarSine());
    auto panner = VLAutoPanner::create(tremolo, 10.0, 1.0, unipolarSine());
    play(panner->outputNode());
    envelope->start();
    // The order matches the signal path, so stage k in the loop is the k-th effect after the
    // source.
    std::vector<VLToggleable*> stages = {envelope.get(), phaser.get(), chorus.get(),  flanger.get(),
                                         distortion.get(), delay.get(), reverb.get(), tremolo.get(),
                                         panner.get()};
    testkit::RenderAllocationWatch watch;
    // Kept outside the cycle loop, one per channel, so that the step across a block boundary is
    // checked too. The first sample is compared with 0.
    float previous[2] = {0.0f, 0.0f};
    float peak = 0.0f;
    // Nine stages take 36 cycles, and the 8 extra ones render with every stage started again,
    // which leaves time for late effects of the last restart to show.
    for (std::size_t cycle = 0; cycle < 4 * stages.size() + 8; ++cycle) {
        // Stage k stops at cycle 4k + 1 and starts again at cycle 4k + 3.
        const std::size_t k = cycle / 4;
        // Stage 2, for example, stops at cycle 9 and starts at cycle 11, so it is off for two
        // blocks of 1024 frames. The size check covers the extra cycles, where k would run past
        // the end.
        if (k < stages.size() && cycle % 4 == 1) stages[k]->stop();
        if (k < stages.size() && cycle % 4 == 3) stages[k]->start();
        auto out = render(1024);
        for (int c = 0; c < 2; ++c) {
            const float* y = out->floatChannelData()[c];
            for (int f = 0; f < 1024; ++f) {
                ASSERT_TRUE(std::isfinite(y[f])) << "cycle " << cycle << " channel " << c << " frame " << f;
                ASSERT_LE(std::fabs(y[f] - previous[c]), 1.0f) << "cycle " << cycle << " frame " << f;
                previous[c] = y[f];
                peak = std::max(peak, std::fabs(y[f]));
            }
        }
    }
    // A silent chain would pass the finite and step checks, so a minimum level is needed as well.
    EXPECT_GT(peak, 0.01f) << "the chain sounds";
    EXPECT_LT(peak, 2.0f);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

} // namespace
