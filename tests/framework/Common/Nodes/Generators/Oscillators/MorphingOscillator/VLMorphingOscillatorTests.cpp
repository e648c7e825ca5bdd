/*
 * Covers the morphing oscillator as a user sees it: a node built from four wave tables, its
 * parameters, and its sound in an engine. The node speaks of an index from 0 to 3, while the
 * kernel receives a position from 0 to 1, and several tests check that conversion from both sides.
 * Constant tables make the position audible as a level. The last two tests cover nodes left
 * without a working unit, through unsuitable tables or a failed instantiation; such nodes log the
 * initialiser and keep storing values.
 */
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace {

using P = VLMorphingOscillatorParameters;
using MorphGraph = gentest::GeneratorGraph;

constexpr const char* kSignature =
    "init(waveformArray:frequency:amplitude:index:detuningOffset:detuningMultiplier:phase:)";

// Four constant tables holding 1, 2, 3 and 4.
std::vector<std::shared_ptr<VLTable>> levelTables(std::size_t count = 4, int size = 64) {
    // `count` and `size` can be varied to build sets that the node must refuse.
    std::vector<std::shared_ptr<VLTable>> tables;
    for (std::size_t w = 0; w < count; ++w)
        tables.push_back(std::make_shared<VLTable>(std::vector<float>(size, float(w + 1))));
    return tables;
}

TEST_F(MorphGraph, DefaultNodeHasFourTablesAndSendsItsValuesAtOnce) {
    auto node = VLMorphingOscillator::create();
    ASSERT_EQ(node->waveformArray().size(), 4u);
    const VLTableType kinds[] = {VLTableType::triangle, VLTableType::square, VLTableType::sine, VLTableType::sawtooth};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(node->waveformArray()[i]->type(), kinds[i]);
        EXPECT_EQ(node->waveformArray()[i]->count(), 4096);
    }
    auto registration = AUAudioUnit::registration(VLMorphingOscillator::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLMorphingOscillator");
    EXPECT_EQ(VLMorphingOscillator::ComponentDescription(), generatorComponentDescription("morf"));
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_NE(node->indexParameter(), nullptr);
    EXPECT_EQ(node->frequency(), 440.0);
    EXPECT_EQ(node->amplitude(), 0.5);
    EXPECT_EQ(node->phase(), 0.0);
    EXPECT_FALSE(node->isStarted());

    auto custom = VLMorphingOscillator::create(levelTables(), 220.0, 0.25, 3.0, 2.0, 1.1, 0.5);
    VLDSPBase& kernel = *custom->internalAU()->dsp();
    // The index of 3 arrives as 3 / 3 = 1, while the other values pass unchanged. The node itself
    // still reports 3 below.
    const float sent[] = {220.0f, 0.25f, 1.0f, 2.0f, 1.1f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(kernel.getParameter(a), sent[a]) << a;
    EXPECT_FLOAT_EQ(kernel.getParameter(P::rampDuration), 10000.0f / 44100.0f);
    EXPECT_EQ(custom->index(), 3.0);
    EXPECT_EQ(custom->phase(), 0.5);
}

TEST_F(MorphGraph, IndexIsSentAsATablePositionAndOnlyWhenItChanges) {
    auto node = VLMorphingOscillator::create();
    auto sent = observe(*node->internalAU());
    // A new node already has index 0, so this call must send nothing.
    node->setIndex(0.0);
    EXPECT_TRUE(sent->empty());
    // Index 1.5 is sent as 1.5 / 3 = 0.5, and index 3 as 1.
    node->setIndex(1.5);
    node->setIndex(3.0);
    // The frequency leaves the node as given, even above the kernel's limit of 22050 Hz. Limiting
    // it is left to the kernel.
    node->setFrequency(30000.0);
    ASSERT_EQ(sent->size(), 3u);
    EXPECT_EQ((*sent)[0], std::make_pair(AUParameterAddress{P::index}, 0.5f));
    EXPECT_EQ((*sent)[1], std::make_pair(AUParameterAddress{P::index}, 1.0f));
    EXPECT_EQ((*sent)[2], std::make_pair(AUParameterAddress{P::frequency}, 30000.0f));
    EXPECT_EQ(node->index(), 3.0);
    EXPECT_EQ(node->frequency(), 30000.0);
}

TEST_F(MorphGraph, UploadedTablesSoundAtTheIndexWithoutAllocating) {
    auto node = VLMorphingOscillator::create(levelTables(), 440.0, 0.5, 0.0);
    play(node->outputNode());
    node->start();
    // Set before the index, so that the move to 1.5 takes effect without a glide and frame 100
    // already has its final level.
    node->setRampDuration(0.0);
    node->setIndex(1.5);
    testkit::RenderAllocationWatch watch;
    auto out = render(256);
    // Index 1.5 lies halfway between the tables holding 2 and 3, so the level is 2.5 and the
    // output 1.25.
    EXPECT_EQ(out->floatChannelData()[0][100], 0.5f * 2.5f);
    EXPECT_EQ(out->floatChannelData()[1][100], 0.5f * 2.5f);
    // 0.005 s is 220 whole frames. Frame 100 of the next render is therefore still between 1.25
    // and the final 0.5 x 4 = 2, and the last of the 1024 frames has arrived there.
    node->setRampDuration(0.005);
    node->setIndex(3.0);
    std::vector<float> left, right;
    for (int i = 0; i < 4; ++i) append(render(256), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_GT(left[100], 1.25f);
    EXPECT_LT(left[100], 2.0f);
    EXPECT_EQ(left.back(), 2.0f);
}

TEST_F(MorphGraph, TablesThatDoNotFitFourSlotsGiveANodeWithoutUnit) {
    struct Case { const char* name; std::vector<std::shared_ptr<VLTable>> tables; };
    auto uneven = levelTables();
    // Four tables, but one has 32 samples where the others have 64. The right number alone is not
    // enough.
    uneven[2] = std::make_shared<VLTable>(std::vector<float>(32, 3.0f));
    const Case cases[] = {{"none", {}}, {"one", levelTables(1)}, {"three", levelTables(3)},
                          {"five", levelTables(5)}, {"different lengths", uneven}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case keeps a message from an earlier case from satisfying the checks.
        platform::CapturedLog log;
        auto node = VLMorphingOscillator::create(c.tables);
        EXPECT_EQ(node->internalAU(), nullptr);
        EXPECT_TRUE(logged(log, "four wave tables of one length"));
        EXPECT_TRUE(logged(log, kSignature));
        node->setIndex(2.0);
        EXPECT_EQ(node->index(), 2.0);
        // Without a unit there is nothing to start, so the node must go on reporting that it is
        // stopped.
        node->start();
        EXPECT_FALSE(node->isStarted());
    }
}

TEST_F(MorphGraph, FailedInstantiationLogsAndLeavesANodeThatOnlyStoresValues) {
    // Both faults, no unit at all and a unit without a parameter tree, must end in the same log
    // lines and the same usable node.
    for (auto fault : {AUInstantiationFault::fail, AUInstantiationFault::noParameterTree}) {
        platform::CapturedLog log;
        AUAudioUnit::setInstantiationFault(VLMorphingOscillator::ComponentDescription(), fault);
        auto node = VLMorphingOscillator::create();
        // Cleared inside the loop, before the checks, so that the fault does not reach nodes
        // created afterwards.
        AUAudioUnit::setInstantiationFault(VLMorphingOscillator::ComponentDescription(), AUInstantiationFault::none);
        EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
        EXPECT_TRUE(logged(log, kSignature));
        EXPECT_EQ(node->indexParameter(), nullptr);
        node->setAmplitude(0.9);
        EXPECT_EQ(node->amplitude(), 0.9);
    }
}

} // namespace
