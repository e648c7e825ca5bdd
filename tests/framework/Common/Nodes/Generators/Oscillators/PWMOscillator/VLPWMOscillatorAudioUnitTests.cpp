/*
 * Checks the pulse oscillator's audio unit without a node or graph around it. The first test
 * compares the published parameter tree with the expected ranges and defaults. The second builds
 * the same unit template around a kernel factory that yields nothing and expects creation to
 * report an error.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

namespace {

using Unit = AudioUnitParameterUnit;

VLDSPBase* noKernel(int, double) { return nullptr; }
using KernelLessUnit = VLGeneratorAudioUnit<VLPWMOscillatorParameters, noKernel>;

TEST(VLPWMOscillatorAudioUnit, PublishesItsFiveParametersAndSetsTheirValues) {
    auto unit = gentest::makeUnit<VLPWMOscillatorAudioUnit>(VLPWMOscillator::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"frequency", "Frequency (Hz)", 0.0f, 20000.0f, Unit::Hertz, 440.0f},
        {"amplitude", "Amplitude", 0.0f, 10.0f, Unit::Hertz, 1.0f},
        {"pulseWidth", "Pulse Width", 0.0f, 1.0f, Unit::Generic, 0.5f},
        {"detuningOffset", "Frequency offset (Hz)", -1000.0f, 1000.0f, Unit::Hertz, 0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", 0.9f, 1.11f, Unit::Generic, 1.0f},
    });
}

TEST(VLPWMOscillatorAudioUnit, AFactoryWithoutKernelFailsTheUnitWithAnError) {
    auto made = AUAudioUnit::make<KernelLessUnit>(VLPWMOscillator::ComponentDescription(), 0);
    // An assertion that ends the test, because reading the error of a result that holds a value is
    // not allowed.
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().code, AUStatus::failedInitialization);
}

} // namespace
