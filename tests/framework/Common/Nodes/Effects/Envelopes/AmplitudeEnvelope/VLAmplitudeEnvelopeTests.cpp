/*
 * Plays the envelope node through a rendering graph and also drives its audio unit without one.
 * The shared playsOneNote helper takes a node through silence, opening, sustain and fade, and the
 * two tests that call it differ only in whether stop or bypass closes the gate. The last test
 * feeds constants straight into the unit, so it can tell values applied at once from values that
 * glide.
 */
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

namespace {

using Row = VLAmplitudeEnvelopeParameters;

class EnvelopeGraph : public testkit::NodeGraph {
protected:
    // A new envelope over the source: silent, opened by start, closed by stop or bypass.
    void playsOneNote(bool viaBypass) {
        auto envelope = VLAmplitudeEnvelope::create(source, 0.001, 0.001, 1.0, 0.005);
        ASSERT_NE(envelope->internalAU(), nullptr);
        EXPECT_EQ(AUAudioUnit::registration(VLAmplitudeEnvelope::ComponentDescription())->name,
                  "Local VLAmplitudeEnvelope");
        // A new node counts as started although its gate is closed, so isStarted alone does not
        // mean that sound comes through.
        EXPECT_TRUE(envelope->isStarted());
        play(envelope->outputNode());
        auto silent = render(512);
        EXPECT_EQ(silent->floatChannelData()[0][511], 0.0f);
        envelope->start();
        // Counting begins after the first render and covers the gate changes as well as the two
        // renders that follow.
        testkit::RenderAllocationWatch watch;
        auto open = render(512);
        // Frame 20 lies inside the 1 ms attack, about 44 frames long, so the gain has left zero.
        EXPECT_GT(open->floatChannelData()[0][20], 0.0f);
        EXPECT_EQ(open->floatChannelData()[0][511], 1.0f) << "sustain 1 leaves the input unchanged";
        EXPECT_EQ(open->floatChannelData()[1][511], 0.5f);
        if (viaBypass) envelope->bypass();
        else envelope->stop();
        EXPECT_FALSE(envelope->isStarted());
        auto fading = render(512);
        EXPECT_GT(fading->floatChannelData()[0][10], 0.0f);
        EXPECT_LT(fading->floatChannelData()[0][10], 1.0f);
        // 5 ms are about 221 frames, so the fade ends well before frame 511.
        EXPECT_EQ(fading->floatChannelData()[0][511], 0.0f) << "released within 5 ms";
        EXPECT_EQ(watch.allocations(), 0u);
    }
};

TEST_F(EnvelopeGraph, ANewEnvelopeIsSilentUntilStartThenFadesOutOnStop) { playsOneNote(false); }

TEST_F(EnvelopeGraph, BypassFadesOutLikeStopInsteadOfPassingTheInput) { playsOneNote(true); }

TEST_F(EnvelopeGraph, ValuesReachTheKernelAtOnceAtConstructionAndGlideAfterwards) {
    auto envelope = VLAmplitudeEnvelope::create(nullptr, 0.0, 0.0, 2.0, 0.1);
    auto& unit = *envelope->internalAU();
    EXPECT_EQ(unit.parameterWithAddress(Row::sustainLevel), 2.0f);
    EXPECT_EQ(VLAmplitudeEnvelope::sustainLevelRange, (ClosedRange<double>{0.0, 99.0}));
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t c, std::int64_t) { return c == 0 ? 0.25f : -0.5f; });
    envelope->start();
    ASSERT_EQ(renderer.render(256), 0);
    // Sustain 2 doubles the constants: 0.25 gives 0.5 and -0.5 gives -1. Attack and decay of 0
    // bring the level there within the first cycle.
    EXPECT_EQ(renderer.output(0)[255], 0.5f);
    EXPECT_EQ(renderer.output(1)[255], -1.0f);
    // Until the ramp duration is set a change glides over 10000 frames.
    envelope->setSustainLevel(1.0);
    ASSERT_EQ(renderer.render(4096), 0);
    // The renderer's output runs on across cycles, hence the offset of 256. After 4096 of 10000
    // frames a linear glide from 2 to 1 is near 1.59, about 0.40 at the output; a finished one
    // would give 0.25.
    EXPECT_GT(renderer.output(0)[256 + 4095], 0.25f);
    // The duration has to be set before the level for the new glide to use it: 1 ms is about 44
    // frames, so 256 frames reach 3 x 0.25 = 0.75.
    envelope->setRampDuration(0.001);
    envelope->setSustainLevel(3.0);
    ASSERT_EQ(renderer.render(256), 0);
    EXPECT_EQ(renderer.output(0)[256 + 4096 + 255], 0.75f);
}

} // namespace
