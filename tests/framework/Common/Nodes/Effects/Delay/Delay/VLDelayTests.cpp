/*
 * Checks how the delay node translates its properties into the parameters of the platform's delay
 * unit. The node works with fractions for feedback and mix while the unit takes percent, and the
 * two may hold different values after clamping. Some tests put a recording unit behind the node to
 * see the exact writes; the others use the platform delay, and the last one renders audio through
 * it.
 */
#include "framework/Common/Nodes/Effects/Delay/Delay/VLDelay.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLDelayTest : public testkit::NodeGraph {
protected:
    // Works only for nodes created while a `RecordingUnits` for the delay's description is in
    // scope, which is why the tests declare it before the node.
    static testkit::RecordingEffectUnit* unitOf(const VLDelay& node) { return RecordingUnits::of(node.delayAU()); }
};

enum : AudioUnitParameterID { wetDryMix = 0, delayTime = 1, feedbackId = 2, lowPassCutoffId = 3 };

TEST_F(VLDelayTest, InitialiserWritesUnclampedButTheMix) {
    RecordingUnits recording(AVAudioUnitDelay::componentDescription());
    auto node = std::make_shared<VLDelay>(source, 3.0, 1.5, -5.0, 1.2);
    // The order counts as well as the values: time, feedback, cutoff, then mix. Feedback 1.5 goes
    // out as 150 percent, but mix 1.2 is limited to 100 on the way while the node still reports
    // 1.2.
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{
        {delayTime, 3.0f}, {feedbackId, 150.0f}, {lowPassCutoffId, -5.0f}, {wetDryMix, 100.0f}};
    EXPECT_EQ(unitOf(*node)->writes, expected);
    EXPECT_DOUBLE_EQ(node->feedback(), 1.5);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.2);
    EXPECT_EQ(node->avAudioNode(), node->delayAU());
}

TEST_F(VLDelayTest, SettersClampAsTheirPropertySays) {
    struct Case {
        const char* name;
        void (VLDelay::*set)(double);
        double (VLDelay::*get)() const;
        AudioUnitParameterID id;
        // `stored` is what the getter returns and `written` what the unit receives. They differ by
        // the percent scale, and for the mix also by clamping: 1.2 is stored, 100 is written.
        double value, stored;
        float written;
    };
    const Case cases[] = {
        {"feedback above", &VLDelay::setFeedback, &VLDelay::feedback, feedbackId, 1.5, 1, 100},
        {"feedback below", &VLDelay::setFeedback, &VLDelay::feedback, feedbackId, -0.2, 0, 0},
        {"time negative", &VLDelay::setTime, &VLDelay::time, delayTime, -1, 0, 0},
        {"time long", &VLDelay::setTime, &VLDelay::time, delayTime, 5, 5, 5},
        {"cutoff negative", &VLDelay::setLowPassCutoff, &VLDelay::lowPassCutoff, lowPassCutoffId, -3, 0, 0},
        {"mix above", &VLDelay::setDryWetMix, &VLDelay::dryWetMix, wetDryMix, 1.2, 1.2, 100},
    };
    RecordingUnits recording(AVAudioUnitDelay::componentDescription());
    auto node = std::make_shared<VLDelay>(source);
    // The cases share one node, and the mix comes last because the stop and start checks below
    // rely on its 1.2.
    for (const auto& c : cases) {
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored) << c.name;
        EXPECT_FLOAT_EQ(unitOf(*node)->last(c.id), c.written) << c.name;
    }
    // Stopping writes a mix of 0 and keeps the old value aside; starting restores the unclamped
    // 1.2, which reaches the unit as 100 again.
    node->stop();
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 1.2);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(wetDryMix), 0.0f);
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.2);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(wetDryMix), 100.0f);
}

TEST_F(VLDelayTest, PresetsSetTheirFourValuesAndThePlatformDelayClampsWhatItGets) {
    auto node = std::make_shared<VLDelay>(source);
    node->presetDenseLongDelay();
    EXPECT_DOUBLE_EQ(node->time(), 0.795);
    EXPECT_DOUBLE_EQ(node->feedback(), 0.9);
    EXPECT_DOUBLE_EQ(node->lowPassCutoff(), 5453.823);
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.924);
    EXPECT_FLOAT_EQ(node->delayAU()->feedback(), 90.0f);
    EXPECT_NEAR(node->delayAU()->wetDryMix(), 92.4f, 1e-4f);
    node->presetShortDelay();
    EXPECT_DOUBLE_EQ(node->time(), 0.125);
    node->presetElectricCircuitsDelay();
    EXPECT_DOUBLE_EQ(node->lowPassCutoff(), 13960.832);
    // The node sets no upper limit on the time, so 5 is passed on and the platform unit holds it
    // at 2 seconds.
    node->setTime(5);
    EXPECT_DOUBLE_EQ(node->delayAU()->delayTime(), 2.0);
}

TEST_F(VLDelayTest, PrintsItsValuesAsAPreset) {
    // Nothing is rendered here, so the node needs no input.
    auto node = std::make_shared<VLDelay>(nullptr, 1, 0.5, 15000, 0.5);
    testing::internal::CaptureStdout();
    node->printCurrentValuesAsPreset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "public func presetSomeNewDelay() {\n    time = 1.000\n    feedback = 0.500\n"
              "    lowPassCutoff = 15000.000\n    dryWetMix = 0.500\n}\n\n");
}

TEST_F(VLDelayTest, TheStereoWideningDelayEchoesTenMillisecondsLateWithoutAllocating) {
    // Full mix and no feedback leave a single delayed copy of the source in the output, with no
    // dry signal in front of it.
    auto node = std::make_shared<VLDelay>(source, 0.01, 0.0, 15000, 1.0);
    play(node->avAudioNode());
    testkit::RenderAllocationWatch watch;
    auto buffer = render(1024);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_LT(buffer->floatChannelData()[0][439], 1e-6f); // 0.01 s is a hair under 441 frames in single precision
    EXPECT_LT(buffer->floatChannelData()[0][440], 1e-4f);
    EXPECT_GT(buffer->floatChannelData()[0][441], 0.5f);
    // Well past the delay the output equals the constant source: 1 on the left, 0.5 on the right.
    EXPECT_NEAR(buffer->floatChannelData()[0][1023], 1.0f, 1e-4f);
    EXPECT_NEAR(buffer->floatChannelData()[1][1023], 0.5f, 1e-4f);
}

} // namespace
