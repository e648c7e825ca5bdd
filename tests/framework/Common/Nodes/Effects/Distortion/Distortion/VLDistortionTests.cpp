/*
 * Checks the full distortion node, whose sixteen values map to unit parameters 0 to 15. Values
 * reach the unit by two routes with different rules: the initialiser passes them on unclamped,
 * while the setters clamp, store and then write. The recording tests compare those writes, and the
 * others look at the preset, its printed form and the rendered sound. Stopping and starting work
 * through the final mix, so several tests follow parameter 15.
 */
#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"

#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testkit::RecordingUnits;

class VLDistortionTest : public testkit::NodeGraph {
protected:
    static testkit::RecordingEffectUnit* unitOf(const VLDistortion& node) {
        return RecordingUnits::of(std::static_pointer_cast<AVAudioUnit>(node.avAudioUnit()));
    }
};

TEST_F(VLDistortionTest, InitialiserWritesAllSixteenIdsInOrderUnclamped) {
    RecordingUnits recording(VLDistortion::ComponentDescription());
    // The arguments are in the order of the ids, so each can be matched with its row below.
    // Fractions are written as percent, so 0.3 becomes 30 and the out-of-range 2 becomes 200.
    // Delay, decay, the two ring frequencies and the soft clip gain go out as they are. The delay
    // of 1000 shows that no clamp is applied, as setDelay would hold it at 500.
    auto node = std::make_shared<VLDistortion>(source, 1000, 1, 0.3, 0.5, 2, 0.5, 0.5, 0.5, 0.5, 0.5, 0.2, 100,
                                               0.5, 0, -6, 0.6);
    const std::vector<std::pair<AudioUnitParameterID, float>> expected{
        {0, 1000}, {1, 1},   {2, 30},    {3, 50},    {4, 200},   {5, 50}, {6, 50},  {7, 50},
        {8, 50},   {9, 50},  {10, 0.2f}, {11, 100},  {12, 50},   {13, 0}, {14, -6}, {15, 60}};
    EXPECT_EQ(unitOf(*node)->writes, expected);
    EXPECT_DOUBLE_EQ(node->delay(), 1000);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.5);
    EXPECT_EQ(node->avAudioNode(), node->avAudioUnit());
}

TEST_F(VLDistortionTest, SettersClampStoreAndWriteInTheirForm) {
    // Each row carries its setter and getter as member pointers, so one loop can drive them all.
    // stored is what the node keeps in its own scale, and written is what the unit receives: a
    // rounding of 2 is stored as 1 and written as 100, while a delay of 1000 is 500 in both.
    struct Case {
        const char* name;
        void (VLDistortion::*set)(double);
        double (VLDistortion::*get)() const;
        AudioUnitParameterID id;
        double value, stored;
        float written;
    };
    const Case cases[] = {
        {"delay above", &VLDistortion::setDelay, &VLDistortion::delay, 0, 1000, 500, 500},
        {"delay zero", &VLDistortion::setDelay, &VLDistortion::delay, 0, 0, 0.1, 0.1f},
        {"delay mix", &VLDistortion::setDelayMix, &VLDistortion::delayMix, 2, 0.3, 0.3, 30},
        {"rounding above", &VLDistortion::setRounding, &VLDistortion::rounding, 4, 2, 1, 100},
        {"ring frequency low", &VLDistortion::setRingModFreq1, &VLDistortion::ringModFreq1, 10, 0.2, 0.5, 0.5f},
        {"ring frequency high", &VLDistortion::setRingModFreq2, &VLDistortion::ringModFreq2, 11, 9000, 8000, 8000},
        {"soft clip low", &VLDistortion::setSoftClipGain, &VLDistortion::softClipGain, 14, -100, -80, -80},
        {"final mix", &VLDistortion::setFinalMix, &VLDistortion::finalMix, 15, 0.25, 0.25, 25},
    };
    RecordingUnits recording(VLDistortion::ComponentDescription());
    // One node serves all the rows. That works because each row looks only at the last write to
    // its own id, so the second delay row sees its own 0.1 and not the earlier 500.
    auto node = std::make_shared<VLDistortion>(source);
    for (const auto& c : cases) {
        ((*node).*c.set)(c.value);
        EXPECT_DOUBLE_EQ(((*node).*c.get)(), c.stored) << c.name;
        EXPECT_FLOAT_EQ(unitOf(*node)->last(c.id), c.written) << c.name;
    }
}

TEST_F(VLDistortionTest, MixToggleActsOnTheFinalMix) {
    RecordingUnits recording(VLDistortion::ComponentDescription());
    auto node = std::make_shared<VLDistortion>(source);
    node->start(); // started already: nothing changes
    EXPECT_DOUBLE_EQ(node->finalMix(), 0.5);
    // A mix other than the initial 0.5 shows that start() restores the value set last and not the
    // default. stop() takes finalMix to 0, but lastKnownMix keeps the 0.6 that start() needs.
    node->setFinalMix(0.6);
    node->stop();
    EXPECT_DOUBLE_EQ(node->finalMix(), 0.0);
    EXPECT_FLOAT_EQ(unitOf(*node)->last(15), 0.0f);
    EXPECT_DOUBLE_EQ(node->lastKnownMix(), 0.6);
    node->start();
    EXPECT_FLOAT_EQ(unitOf(*node)->last(15), 60.0f);
}

TEST_F(VLDistortionTest, PresetSetsItsValuesThroughTheSettersAndPrintsAsPreset) {
    auto node = std::make_shared<VLDistortion>(source);
    // These two values are set first because the preset does not touch them; they must read the
    // same after it.
    node->setDecimation(0.3);
    node->setRingModFreq1(250);
    node->presetInfiniteDistortionWall();
    EXPECT_DOUBLE_EQ(node->delay(), 475.776);
    EXPECT_DOUBLE_EQ(node->cubicTerm(), 1.0);
    EXPECT_DOUBLE_EQ(node->softClipGain(), -8.441);
    EXPECT_DOUBLE_EQ(node->decimation(), 0.3);
    EXPECT_DOUBLE_EQ(node->ringModFreq1(), 250);

    // The capture starts after the preset has been applied, so it holds the printed lines alone.
    platform::CapturedLog log;
    node->printCurrentValuesAsPreset();
    std::vector<std::string> lines;
    // Cuts each message at its first " (" to drop what the log appends. The first printed line
    // survives, because its own bracket has no space before it; a message without the mark is kept
    // whole.
    for (const auto& m : log.messages()) lines.push_back(m.substr(0, m.find(" (")));
    const std::vector<std::string> expected{
        "public func presetSomeNewDistortion() {", "    delay = 475.776",   "    decay = 40.579",
        "    delayMix = 0.820",                    "    linearTerm = 0.760", "    squaredTerm = 0.729",
        "    cubicTerm = 1.000",                   "    polynomialMix = 0.500", "    softClipGain = -8.441",
        "    finalMix = 0.798",                    "}\n"};
    // The sizes must agree before the loop, which indexes both vectors with one counter. ASSERT
    // ends the test here on a mismatch.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST_F(VLDistortionTest, RendersInTheGraphWithoutAllocatingAndDetaches) {
    auto node = std::make_shared<VLDistortion>(source);
    node->presetInfiniteDistortionWall();
    play(node->avAudioNode());
    render(512);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(512);
    EXPECT_EQ(watch.allocations(), 0u);
    // Only finiteness is checked, because the preset runs several stages at once and has no simple
    // expected value.
    for (std::uint32_t f = 0; f < 512; ++f) ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[0][f]));
    engine->stop();
    node->detach();
    EXPECT_EQ(node->avAudioNode()->engine(), nullptr);
    EXPECT_FALSE(node->isStarted());
}

} // namespace
