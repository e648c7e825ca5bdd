/*
 * Checks a table oscillator node and its audio unit from the outside. One test compares the
 * published parameter tree with a table of ranges and defaults; the graph tests create a node,
 * play it and measure the rendered sound, or make the instantiation fail and check what the node
 * still does. Playing a node and starting it are separate steps, and it sounds after the second.
 */
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using P = VLOscillatorParameters;
using Unit = AudioUnitParameterUnit;
using OscillatorGraph = gentest::GeneratorGraph;

TEST(VLOscillatorAudioUnit, PublishesItsFourParametersAndSetsTheirValues) {
    auto unit = gentest::makeUnit<VLOscillatorAudioUnit>(VLOscillator::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"frequency", "Frequency (Hz)", 0.0f, 20000.0f, Unit::Hertz, 440.0f},
        {"amplitude", "Amplitude", 0.0f, 10.0f, Unit::Generic, 1.0f},
        {"detuningOffset", "Frequency offset (Hz)", -1000.0f, 1000.0f, Unit::Hertz, 0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", 0.9f, 1.11f, Unit::Generic, 1.0f},
    });
}

TEST_F(OscillatorGraph, DefaultNodeSoundsItsSineTableAfterStartWithoutAllocating) {
    auto node = VLOscillator::create();
    ASSERT_NE(node->internalAU(), nullptr);
    EXPECT_EQ(AUAudioUnit::registration(VLOscillator::ComponentDescription())->name, "Local VLOscillator");
    EXPECT_EQ(VLOscillator::ComponentDescription(), generatorComponentDescription("oscl"));
    ASSERT_NE(node->waveform(), nullptr);
    EXPECT_EQ(node->waveform()->count(), 4096);
    EXPECT_EQ(node->internalAU()->dsp()->getParameter(P::frequency), 440.0f);
    // 10000 frames at 44100 Hz, about 0.227 s.
    EXPECT_FLOAT_EQ(node->internalAU()->dsp()->getParameter(P::rampDuration), 10000.0f / 44100.0f);
    play(node->outputNode());
    EXPECT_FALSE(node->isStarted());
    node->start();
    node->setDetuningOffset(-10.0);
    node->setDetuningMultiplier(1.11);
    // With no ramp the detuning is in place by frame 16, where the pitch window opens. A glide
    // over the default 10000 frames would pull the mean pitch well below 440 * 1.11 - 10 = 478.4
    // Hz, far outside the 0.05 tolerance.
    node->setRampDuration(0.0);
    testkit::RenderAllocationWatch watch;
    std::vector<float> left, right;
    // Eleven blocks give 45056 frames, enough for a window that ends at 44100.
    for (int i = 0; i < 11; ++i) append(render(4096), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(gentest::crossingFrequency(left, 44100.0, 16, 44100), 478.4, 0.05);
    double peak = 0.0;
    for (float x : left) peak = std::max(peak, double(std::fabs(x)));
    EXPECT_NEAR(peak, 1.0, 1e-3);
}

TEST_F(OscillatorGraph, FailedInstantiationLogsTheInitialiserAndStoresValuesOnly) {
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLOscillator::ComponentDescription(), AUInstantiationFault::fail);
    auto node = VLOscillator::create();
    // The fault is held per component description, outside the node, so it is cleared before the
    // checks and cannot reach nodes created later.
    AUAudioUnit::setInstantiationFault(VLOscillator::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_TRUE(logged(log, "init(waveform:frequency:amplitude:detuningOffset:detuningMultiplier:)"));
    EXPECT_EQ(node->internalAU(), nullptr);
    // 30000 lies above the published maximum of 20000, and the node keeps it unclamped.
    node->setFrequency(30000.0);
    EXPECT_EQ(node->frequency(), 30000.0);
    node->start();
    EXPECT_FALSE(node->isStarted());
}

} // namespace
