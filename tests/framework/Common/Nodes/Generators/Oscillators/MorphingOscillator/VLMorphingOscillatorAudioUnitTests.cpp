/*
 * Checks the parameter tree published by the morphing oscillator's unit, then sets one value
 * beyond that tree's range. The published range and the kernel's own bounds are separate limits,
 * and the test keeps them apart.
 */
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <gtest/gtest.h>

namespace {

using Unit = AudioUnitParameterUnit;

TEST(VLMorphingOscillatorAudioUnit, PublishesItsFiveParametersAndSetsTheirValues) {
    auto unit = gentest::makeUnit<VLMorphingOscillatorAudioUnit>(VLMorphingOscillator::ComponentDescription());
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {
        {"frequency", "Frequency (in Hz)", 0.0f, 22050.0f, Unit::Hertz, 440.0f},
        {"amplitude", "Amplitude (typically a value between 0 and 1).", 0.0f, 1.0f, Unit::Hertz, 0.5f},
        {"index", "Index of the wavetable to use (fractional are okay).", 0.0f, 3.0f, Unit::Hertz, 0.0f},
        {"detuningOffset", "Frequency offset (Hz)", -1000.0f, 1000.0f, Unit::Hertz, 0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", 0.9f, 1.11f, Unit::Generic, 1.0f},
    });
    // The tree's range is a table index; the kernel still takes positions up to 1000.
    unit->setParameterImmediatelyWithAddress(VLMorphingOscillatorParameters::index, 7.0f);
    // Position 7 is above the tree's maximum of 3 but below the kernel's 1000, so it must come
    // back unchanged and not cut to 3.
    EXPECT_EQ(unit->parameterWithAddress(VLMorphingOscillatorParameters::index), 7.0f);
}

} // namespace
