// The sweep of the oscillator banks and filter synths (their voice types share names with the
// single oscillator nodes, so they sweep in a file of their own).

#include "framework/Common/Nodes/Generators/Polysynths/FMOscillatorBank/VLFMOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/FMOscillatorFilterSynth/VLFMOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/OscillatorFilterSynth/VLOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PhaseDistortionOscillatorFilterSynth/VLPhaseDistortionOscillatorFilterSynth.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/OscillatorBank/VLOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBank.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PhaseDistortionOscillatorBank/VLPhaseDistortionOscillatorBank.hpp"

#include "SweepHarness.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sweep;

// Each row fills the first five fields of Swept and leaves the knobs empty, so sweepNode takes the
// grid from the unit's parameter tree and fails if there is none. The factories ignore their input
// because renderAt passes null for a generator. The bounds stay the same at every grid point,
// whatever the amplitude parameter is: the 2 matches the two notes of playChord (57 and 69), so a
// bank may peak at 2 * 1.01 = 2.02 and a filter synth at 2 * 4.0 = 8.
std::vector<Swept> sweptPolysynths() {
    std::vector<Swept> nodes = {
        {"OscillatorBank", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLOscillatorBank::create(); },
         playChord, fixed(2 * 1.01)},
        {"FMOscillatorBank", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLFMOscillatorBank::create(); }, playChord, fixed(2 * 1.01)},
        {"MorphingOscillatorBank", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLMorphingOscillatorBank::create(); }, playChord,
         fixed(2 * 1.01)},
        {"PWMOscillatorBank", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPWMOscillatorBank::create(); }, playChord, fixed(2 * 1.01)},
        {"PhaseDistortionOscillatorBank", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPhaseDistortionOscillatorBank::create(); }, playChord,
         fixed(2 * 1.01)},
        {"OscillatorFilterSynth", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLOscillatorFilterSynth::create(); }, playChord, fixed(2 * 4.0)},
        {"FMOscillatorFilterSynth", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLFMOscillatorFilterSynth::create(); }, playChord,
         fixed(2 * 4.0)},
        {"MorphingOscillatorFilterSynth", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLMorphingOscillatorFilterSynth::create(); }, playChord,
         fixed(2 * 4.0)},
        {"PWMOscillatorFilterSynth", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPWMOscillatorFilterSynth::create(); }, playChord,
         fixed(2 * 4.0)},
        {"PhaseDistortionOscillatorFilterSynth", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPhaseDistortionOscillatorFilterSynth::create(); }, playChord,
         fixed(2 * 4.0)},
    };
    return nodes;
}

// The table is built on the first call and then kept, which matters because find returns a
// reference into it. Building it creates no node: the rows hold factories, which run only after
// the harness has set a fresh engine.
const std::vector<Swept>& table() {
    static const std::vector<Swept> nodes = sweptPolysynths();
    return nodes;
}

// A parameterized suite is instantiated by its class name, so a subclass of its own ties these
// tests to this table's names alone.
class PolysynthSweep : public Sweep {};

// The parameter is a row's name, and find dereferences its result without checking for a miss, so
// the name must come from this same table. A node with 10 writable parameters is rendered at 1 + 3
// * 10 = 31 grid points, each with a new engine and node.
TEST_P(PolysynthSweep, StaysFiniteAndWithinItsBoundOverEveryParametersRange) { sweepNode(find(table(), GetParam())); }

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Nodes, PolysynthSweep, ::testing::ValuesIn(namesOf(table())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
