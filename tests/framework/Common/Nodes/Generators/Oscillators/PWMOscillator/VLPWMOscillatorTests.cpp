/*
 * Tests the pulse oscillator node as its user meets it: creation, setters, playing in a graph and
 * failed instantiation. The node keeps its own copy of each value and passes changes on to the
 * audio unit, whose kernel renders them. The tests therefore look at both ends, reading the node's
 * getters and, through internalAU, what was sent or what the kernel holds. Without a unit or
 * parameter tree the node's copy is all that remains.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using P = VLPWMOscillatorParameters;
using PWMGraph = gentest::GeneratorGraph;

// The initialiser text expected in the log when instantiation fails; it must match the logged
// string.
constexpr const char* kSignature = "init(frequency:amplitude:pulseWidth:detuningOffset:detuningMultiplier:)";

TEST_F(PWMGraph, ConstructionRegistersEveryTimeAndSendsTheValuesAtOnce) {
    auto first = VLPWMOscillator::create();
    auto registration = AUAudioUnit::registration(VLPWMOscillator::ComponentDescription());
    ASSERT_TRUE(registration.has_value());
    EXPECT_EQ(registration->name, "Local VLPWMOscillator");
    // 4294967295 is the largest 32-bit unsigned value.
    EXPECT_EQ(registration->version, 4294967295u);
    auto second = VLPWMOscillator::create(220.0, 0.5, 0.25, 3.0, 1.1);
    // The earlier registration was copied before the second node was made, so its count serves as
    // the baseline; creating one node adds exactly one.
    EXPECT_EQ(AUAudioUnit::registration(VLPWMOscillator::ComponentDescription())->timesRegistered,
              registration->timesRegistered + 1);
    EXPECT_EQ(VLPWMOscillator::ComponentDescription(), generatorComponentDescription("pwmo"));

    ASSERT_NE(second->internalAU(), nullptr);
    EXPECT_NE(first->internalAU(), second->internalAU());
    EXPECT_EQ(second->avAudioNode(), second->avAudioUnit());
    EXPECT_NE(second->pulseWidthParameter(), nullptr);
    VLDSPBase& kernel = *second->internalAU()->dsp();
    const float sent[] = {220.0f, 0.5f, 0.25f, 3.0f, 1.1f};
    // Nothing has been rendered yet, so a value that was still gliding from its default would show
    // up here.
    for (AUParameterAddress a = 0; a < 5; ++a) EXPECT_EQ(kernel.getParameter(a), sent[a]) << a;
    EXPECT_FLOAT_EQ(kernel.getParameter(P::rampDuration), 10000.0f / 44100.0f) << "the ramp duration is not sent";
    EXPECT_EQ(first->frequency(), 440.0);
    EXPECT_EQ(first->pulseWidth(), 0.5);
    EXPECT_EQ(first->internalAU()->dsp()->getParameter(P::pulseWidth), 0.5f);
    EXPECT_FALSE(first->isStarted());
}

TEST_F(PWMGraph, SettersSendOnlyChangesAndTheRampDurationAlways) {
    auto node = VLPWMOscillator::create();
    // Observation begins after creation, so the values sent by the constructor are not counted.
    auto sent = observe(*node->internalAU());
    // 440 is already the node's value, so nothing reaches the unit.
    node->setFrequency(440.0);
    EXPECT_TRUE(sent->empty());
    EXPECT_EQ(node->frequency(), 440.0);
    node->setPulseWidth(1.5);
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->back(), std::make_pair(AUParameterAddress{P::pulseWidth}, 1.5f));
    EXPECT_EQ(node->pulseWidth(), 1.5);

    VLAudioUnitBase& unit = *node->internalAU();
    node->setRampDuration(0.02);
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(P::rampDuration), 0.02f);
    EXPECT_EQ(node->internalAU()->rampDuration, 0.02);
    // Changes the unit behind the node's back. The node still holds 0.02, so the unit returns to
    // 0.02 only if the setter sends a value that equals the stored one.
    unit.setParameterWithAddress(P::rampDuration, 1.0f);
    node->setRampDuration(0.02);
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(P::rampDuration), 0.02f) << "an equal ramp duration is sent too";
}

TEST_F(PWMGraph, SoundsDetunedAfterStartAndRendersWithoutAllocating) {
    auto node = VLPWMOscillator::create(440.0, 0.5, 0.5, -10.0, 1.11);
    play(node->outputNode());
    auto quiet = render(1024);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (int f = 0; f < 1024; ++f) ASSERT_EQ(quiet->floatChannelData()[c][f], 0.0f);
    node->start();
    EXPECT_TRUE(node->isStarted());
    std::vector<float> left, right;
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 11; ++i) append(render(4096), left, right);
    // Taken before the amplitude changes, as the reference for level 0.5. At 478.4 Hz the 2000
    // frames hold about 21.7 periods; once sorted, entries 500 and 1500 are the quartiles, which
    // sit in the low and high halves of a square wave, away from its edges.
    std::vector<float> half(left.end() - 2000, left.end());
    std::sort(half.begin(), half.end());
    node->setRampDuration(0.01);
    node->setAmplitude(0.25);
    // The glide lasts 441 of these 8192 frames, so the last 2000 are long settled.
    for (int i = 0; i < 2; ++i) append(render(4096), left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(gentest::crossingFrequency(left, 44100.0, 100, 44100), 478.4, 0.1);
    // The last cycles sit between the band-limited edges at half the level of those at 0.5.
    const std::vector<float> tail(left.end() - 2000, left.end());
    std::vector<float> sorted = tail;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[500], 0.5f * half[500], 1e-3f);
    EXPECT_NEAR(sorted[1500], 0.5f * half[1500], 1e-3f);
    // Rules out silence, which would not be excluded by comparing levels alone if both stretches
    // were quiet.
    EXPECT_LT(sorted[500], -0.2f);
    node->stop();
    EXPECT_FALSE(node->isStarted());
    EXPECT_TRUE(node->isBypassed());
    auto stopped = render(256);
    EXPECT_EQ(stopped->floatChannelData()[0][255], 0.0f);
}

TEST_F(PWMGraph, AChangeWithoutRampDurationGlidesOverTenThousandFrames) {
    // At 0 Hz the pulse stands still, so the output follows the amplitude alone.
    auto node = VLPWMOscillator::create(0.0, 1.0, 0.5);
    play(node->outputNode());
    node->start();
    render(256);
    node->setAmplitude(0.0);
    std::vector<float> left, right;
    for (int i = 0; i < 3; ++i) append(render(4096), left, right);
    // Halfway through the 10000 frames the amplitude has fallen from 1 to 0.5. By frame 10100 the
    // glide is over and the output is exactly 0, not merely small.
    EXPECT_NEAR(left[5000], 0.5f * left[0], 0.01f);
    EXPECT_EQ(left[10100], 0.0f);
}

TEST_F(PWMGraph, FailedInstantiationLeavesANodeThatOnlyStoresValues) {
    struct Case { const char* name; AUInstantiationFault fault; bool unit; };
    // The two faults differ in what survives: the first leaves no unit at all, the second a unit
    // without parameters. In both the parameter pointer is null and the setter just stores its
    // value.
    const Case cases[] = {{"no unit", AUInstantiationFault::fail, false},
                          {"no parameter tree", AUInstantiationFault::noParameterTree, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CapturedLog log;
        AUAudioUnit::setInstantiationFault(VLPWMOscillator::ComponentDescription(), c.fault);
        auto node = VLPWMOscillator::create();
        AUAudioUnit::setInstantiationFault(VLPWMOscillator::ComponentDescription(), AUInstantiationFault::none);
        EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
        EXPECT_TRUE(logged(log, kSignature));
        EXPECT_EQ(node->internalAU() != nullptr, c.unit);
        EXPECT_EQ(node->frequencyParameter(), nullptr);
        node->setFrequency(1000.0);
        EXPECT_EQ(node->frequency(), 1000.0);
        if (!c.unit) {
            node->start();
            EXPECT_FALSE(node->isStarted());
        }
    }
}

} // namespace
