/*
 * Checks the audio units and nodes built on the clarinet, flute, electric piano and tubular bells
 * kernels. The first test makes bare units and reads their parameter trees; the others create
 * nodes, whose own starting values of 110 Hz and 0.5 replace the units' defaults. Node setters are
 * followed through the tree, where address 0 is frequency and 1 is amplitude, down to the kernel,
 * and a trigger is followed into rendered sound.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinet.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFlute.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPiano.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBells.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "PhysicalModelTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace {

using Unit = AudioUnitParameterUnit;
using InstrumentGraph = gentest::GeneratorGraph;

// Makes the unit type that the node names, from the node's component description, and compares its
// tree with the expected entries. Just the defaults vary between instruments; names and ranges are
// common to the four. The return type has to be void because a fatal gtest assertion returns from
// the function it stands in.
template <class Node>
void expectTree(float frequency, float amplitude) {
    auto unit = gentest::makeUnit<typename Node::VLAudioUnitType>(Node::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"frequency", "Frequency (Hz)", 0.0f, 20000.0f, Unit::Hertz, frequency},
        {"amplitude", "Amplitude", 0.0f, 10.0f, Unit::Generic, amplitude},
    });
}

TEST(VLInstrumentAudioUnit, EachUnitPublishesFrequencyAndAmplitudeWithItsValues) {
    {
        SCOPED_TRACE("clarinet");
        expectTree<VLClarinet>(440.0f, 1.0f);
    }
    {
        SCOPED_TRACE("flute");
        expectTree<VLFlute>(440.0f, 1.0f);
    }
    {
        SCOPED_TRACE("electric piano");
        // The unit's tree starts at 440 Hz, whereas a kernel taken straight from
        // createRhodesPianoDSP reports 110 Hz.
        expectTree<VLRhodesPiano>(440.0f, 0.5f);
    }
    {
        SCOPED_TRACE("tubular bells");
        expectTree<VLTubularBells>(110.0f, 0.5f);
    }
}

TEST_F(InstrumentGraph, EachNodeRegistersItsOwnGeneratorAndStartsAt110HzAndHalfAmplitude) {
    auto clarinet = VLClarinet::create();
    auto flute = VLFlute::create();
    auto piano = VLRhodesPiano::create();
    auto bells = VLTubularBells::create();
    const std::pair<const char*, AudioComponentDescription> descriptions[] = {
        {"clar", VLClarinet::ComponentDescription()}, {"flut", VLFlute::ComponentDescription()},
        {"rhod", VLRhodesPiano::ComponentDescription()}, {"tbel", VLTubularBells::ComponentDescription()}};
    for (const auto& [subtype, description] : descriptions) {
        EXPECT_EQ(description, generatorComponentDescription(subtype)) << subtype;
        // Fatal on purpose: the lookups after the loop dereference the optional without testing it
        // again.
        ASSERT_TRUE(AUAudioUnit::registration(description).has_value()) << subtype;
    }
    EXPECT_EQ(AUAudioUnit::registration(VLClarinet::ComponentDescription())->name, "Local VLClarinet");
    EXPECT_EQ(AUAudioUnit::registration(VLRhodesPiano::ComponentDescription())->name, "Local VLRhodesPiano");
    for (VLDSPBase* kernel : {clarinet->internalAU()->dsp(), flute->internalAU()->dsp(), piano->internalAU()->dsp(),
                              bells->internalAU()->dsp()}) {
        EXPECT_EQ(kernel->getParameter(0), 110.0f);
        EXPECT_EQ(kernel->getParameter(1), 0.5f);
    }
    EXPECT_EQ(clarinet->frequency(), 110.0);
    EXPECT_EQ(bells->amplitude(), 0.5);
    EXPECT_EQ(piano->internalAU()->frequency, 110.0);
    EXPECT_NE(flute->frequencyParameter(), nullptr);
}

TEST_F(InstrumentGraph, ChangedValuesGoThroughTheTreeAndEqualOnesSendNothing) {
    auto flute = VLFlute::create();
    auto bells = VLTubularBells::create();
    // The casts give both pointers the common base type, which the initializer list needs to
    // deduce one element type.
    for (VLAudioUnitBase* unit : {static_cast<VLAudioUnitBase*>(flute->internalAU().get()),
                                  static_cast<VLAudioUnitBase*>(bells->internalAU().get())}) {
        auto sent = observe(*unit);
        if (unit == flute->internalAU().get()) {
            flute->setAmplitude(0.8);
            flute->setAmplitude(0.8);
        } else {
            bells->setAmplitude(0.8);
            bells->setAmplitude(0.8);
        }
        // Both nodes start at 0.5, so the first call is a change and the repeated 0.8 must send
        // nothing.
        ASSERT_EQ(sent->size(), 1u);
        EXPECT_EQ(sent->back(), std::make_pair(AUParameterAddress{1}, 0.8f));
    }
    // The node answers with the double it was given; a value read back from the tree's 0.8f would
    // not compare equal to 0.8.
    EXPECT_EQ(bells->amplitude(), 0.8);
}

TEST_F(InstrumentGraph, TriggerWithValuesKeepsThemStartsTheUnitAndSoundsWithoutAllocating) {
    auto clarinet = VLClarinet::create();
    play(clarinet->outputNode());
    // The node is stopped after it has joined the graph, so it is the trigger that has to start it
    // again.
    clarinet->stop();
    EXPECT_FALSE(clarinet->isStarted());
    testkit::RenderAllocationWatch watch;
    clarinet->trigger(220.0, 0.8);
    EXPECT_EQ(clarinet->frequency(), 220.0);
    EXPECT_EQ(clarinet->amplitude(), 0.8);
    EXPECT_TRUE(clarinet->isStarted());
    std::vector<float> left, right;
    for (int i = 0; i < 12; ++i) append(render(1024), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    // Twelve renders give 12288 frames. The window from 6000 starts about 0.14 s into the note and
    // so misses the attack.
    EXPECT_NEAR(pmtest::autocorrelationPitch(left, 44100.0, 6000, 4096), 220.0, 2.5);
}

} // namespace
