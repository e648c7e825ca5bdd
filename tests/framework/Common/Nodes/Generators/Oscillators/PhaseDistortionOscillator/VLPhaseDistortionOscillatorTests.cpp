/*
 * Tests the phase distortion oscillator node and its audio unit. The node creates a sine table by
 * default, hands it to the unit and forwards parameter changes, which the tests follow through an
 * observer and through the rendered samples. The published range of a parameter describes it but
 * does not limit it: a value outside it is stored and sent as given. When the unit lacks its
 * parameter tree, the node logs the failure and goes on storing values.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using P = VLPhaseDistortionOscillatorParameters;
using Unit = AudioUnitParameterUnit;
using PDGraph = gentest::GeneratorGraph;

TEST(VLPhaseDistortionOscillatorAudioUnit, PublishesItsFiveParametersAndSetsTheirValues) {
    auto unit = gentest::makeUnit<VLPhaseDistortionOscillatorAudioUnit>(VLPhaseDistortionOscillator::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"frequency", "Frequency (Hz)", 0.0f, 20000.0f, Unit::Hertz, 440.0f},
        {"amplitude", "Amplitude", 0.0f, 10.0f, Unit::Generic, 1.0f},
        {"phaseDistortion", "Amount of distortion, within the range [-1, 1]. 0 is no distortion.", -1.0f, 1.0f,
         Unit::Generic, 0.0f},
        {"detuningOffset", "Frequency offset (Hz)", -1000.0f, 1000.0f, Unit::Hertz, 0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", 0.9f, 1.11f, Unit::Generic, 1.0f},
    });
}

TEST_F(PDGraph, DefaultNodeUploadsItsSineAndSoundsItAfterStart) {
    auto node = VLPhaseDistortionOscillator::create();
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLPhaseDistortionOscillator::ComponentDescription())->name,
              "Local VLPhaseDistortionOscillator");
    EXPECT_EQ(VLPhaseDistortionOscillator::ComponentDescription(), generatorComponentDescription("phdo"));
    EXPECT_EQ(node->waveform()->count(), 4096);
    // Entry 1024 is a quarter of the way through 4096, where a sine peaks at 1.
    EXPECT_NEAR((*node->waveform())[1024], 1.0f, 1e-6f);
    play(node->outputNode());
    node->start();
    // Observing starts after creation, so the one entry expected below is the distortion change.
    auto sent = observe(*node->internalAU());
    node->setPhaseDistortion(1.5);
    EXPECT_EQ(node->phaseDistortion(), 1.5);
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back(), std::make_pair(AUParameterAddress{P::phaseDistortion}, 1.5f)) << "passed on unchanged";
    // Order matters for the comparison with a pure sine: with the ramp at zero, the distortion
    // goes from 1.5 to 0 without a glide that would bend the first block.
    node->setRampDuration(0.0);
    node->setPhaseDistortion(0.0);
    testkit::RenderAllocationWatch watch;
    std::vector<float> left, right;
    for (int i = 0; i < 2; ++i) append(render(4096), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    // The expected sine starts at phase 0 with the first frame collected, so rendering anything
    // between start and this block would shift the two apart. The first 8 frames are left out of
    // the comparison.
    for (int f = 8; f < 8192; ++f)
        ASSERT_NEAR(left[f], std::sin(2.0 * std::numbers::pi * 440.0 * f / 44100.0), 2e-3) << f;
}

TEST_F(PDGraph, FailedInstantiationLogsTheInitialiserAndStoresValuesOnly) {
    platform::CapturedLog log;
    // This fault leaves the unit in place but without parameters, so the parameter pointer is
    // null.
    AUAudioUnit::setInstantiationFault(VLPhaseDistortionOscillator::ComponentDescription(),
                                       AUInstantiationFault::noParameterTree);
    auto node = VLPhaseDistortionOscillator::create();
    AUAudioUnit::setInstantiationFault(VLPhaseDistortionOscillator::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_TRUE(logged(log, "init(waveform:frequency:amplitude:phaseDistortion:detuningOffset:detuningMultiplier:)"));
    EXPECT_EQ(node->phaseDistortionParameter(), nullptr);
    // The value is kept by the node although there is no parameter to send it to.
    node->setPhaseDistortion(-0.5);
    EXPECT_EQ(node->phaseDistortion(), -0.5);
}

} // namespace
