/*
 * Follows the FM oscillator from its audio unit up to a node playing in an engine. The unit must
 * publish five parameters; the node must send its construction values to the kernel, stay silent
 * until `start`, and then render without allocating. When the unit cannot be created, the node is
 * still returned and works as a plain store of values.
 */
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace {

using P = VLFMOscillatorParameters;
using Unit = AudioUnitParameterUnit;
using FMGraph = gentest::GeneratorGraph;

TEST(VLFMOscillatorAudioUnit, PublishesItsFiveParametersAndSetsTheirValues) {
    auto unit = gentest::makeUnit<VLFMOscillatorAudioUnit>(VLFMOscillator::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"baseFrequency", "Base Frequency (Hz)", 0.0f, 20000.0f, Unit::Hertz, 440.0f},
        {"carrierMultiplier", "Carrier Multiplier", 0.0f, 1000.0f, Unit::Generic, 1.0f},
        {"modulatingMultiplier", "Modulating Multiplier", 0.0f, 1000.0f, Unit::Generic, 1.0f},
        {"modulationIndex", "Modulation Index", 0.0f, 1000.0f, Unit::Generic, 1.0f},
        {"amplitude", "Amplitude", 0.0f, 10.0f, Unit::Generic, 1.0f},
    });
}

TEST_F(FMGraph, DefaultNodeSendsItsValuesAndSoundsAfterStartWithoutAllocating) {
    // With modulation index 0 the tone is the plain carrier, 220 x 2 = 440 Hz, which is the
    // frequency measured at the end of the test.
    auto node = VLFMOscillator::create(std::make_shared<VLTable>(VLTableType::sine, 0.0f, 4096), 220.0, 2.0, 0.5,
                                       0.0, 0.8);
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLFMOscillator::ComponentDescription())->name, "Local VLFMOscillator");
    EXPECT_EQ(VLFMOscillator::ComponentDescription(), generatorComponentDescription("fosc"));
    // Reading the kernel itself, not the node, proves that the values were sent and not merely
    // stored.
    VLDSPBase& kernel = *node->internalAU()->dsp();
    const float sent[] = {220.0f, 2.0f, 0.5f, 0.0f, 0.8f};
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(kernel.getParameter(a), sent[a]) << a;
    EXPECT_FLOAT_EQ(kernel.getParameter(P::rampDuration), 10000.0f / 44100.0f);
    play(node->outputNode());
    // Being connected to a running engine does not start the oscillator; only the explicit `start`
    // does.
    EXPECT_FALSE(node->isStarted());
    node->start();
    testkit::RenderAllocationWatch watch;
    std::vector<float> left, right;
    // Eleven renders give 45056 frames, enough to cover the 44100 frames (one second) over which
    // the frequency is measured.
    for (int i = 0; i < 11; ++i) append(render(4096), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(gentest::crossingFrequency(left, 44100.0, 0, 44100), 440.0, 0.05);
    EXPECT_EQ(VLFMOscillator::create()->waveform()->count(), 4096);
}

TEST_F(FMGraph, FailedInstantiationLogsTheInitialiserAndStoresValuesOnly) {
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLFMOscillator::ComponentDescription(), AUInstantiationFault::fail);
    auto node = VLFMOscillator::create();
    // Cleared at once, because the fault belongs to the component and would also hit nodes created
    // later.
    AUAudioUnit::setInstantiationFault(VLFMOscillator::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_TRUE(logged(log, "init(waveform:baseFrequency:carrierMultiplier:modulatingMultiplier:modulationIndex:amplitude:)"));
    node->setModulationIndex(5.0);
    EXPECT_EQ(node->modulationIndex(), 5.0);
    // `start` was not called here, so this shows only that a failed node does not come up playing.
    EXPECT_FALSE(node->isStarted());
}

} // namespace
