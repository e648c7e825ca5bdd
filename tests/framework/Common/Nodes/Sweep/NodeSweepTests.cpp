// The sweep of the effect and filter nodes and the single-voice generators.

#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusher.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipper.hpp"
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessor.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWah.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifter.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverb.hpp"
#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlock.hpp"
#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilter.hpp"
#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilter.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"
#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilter.hpp"
#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303Filter.hpp"
#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonator.hpp"
#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilter.hpp"
#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilter.hpp"
#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilter.hpp"
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoise.hpp"
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoise.hpp"
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoise.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillator.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillator.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillator.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinet.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDrip.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFlute.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolin.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBar.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedString.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPiano.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShaker.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBells.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTract.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include "SweepHarness.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sweep;

// The tanh distortion's shape parameters scale the exponent of its transfer function: the
// output may reach its post-gain times e to the largest shape, times 4.
std::function<double(const Values&)> tanhBound() {
    // The function takes no settings itself. It hands back a closure that computes the bound from
    // whatever values it is called with, so the limit follows the two shapes and the post-gain
    // from one setting to the next. The closure captures nothing, so the copy stored in the table
    // depends on no outside state.
    return [](const Values& v) {
        // Reads one setting by name. The keys must match the names used in the value map exactly,
        // because an absent one is not reported here.
        const auto at = [&](const char* key) {
            // The map is const, which rules out operator[], since that would insert a missing key.
            // Looking the key up with find leaves the map unchanged and raises no exception.
            const auto it = v.find(key);
            // A missing setting counts as 0, which is neutral in the formula below: a shape of 0
            // gives the factor exp(0) = 1, and a post-gain of 0 is lifted to 1 by the floor.
            return it != v.end() ? it->second : 0.0;
        };
        // The two shapes can differ in size and sign, so the larger magnitude is taken to cover
        // both halves of the waveform. For example, a positive shape of 1 and a negative one of -2
        // give 2.
        const double shape = std::max(std::fabs(at("positiveShapeParameter")), std::fabs(at("negativeShapeParameter")));
        // The post-gain is taken by magnitude and never counts as less than 1, so turning it down
        // does not tighten the limit. As the exponential is at least 1 too, the bound does not
        // fall below 4. A post-gain of 0.5 with both shapes at 0 gives 4 * 1 * 1 = 4, while a
        // post-gain of 2 with a largest shape of 1 gives 4 * 2 * 2.718, about 21.7.
        return 4.0 * std::max(1.0, std::fabs(at("postgain"))) * std::exp(shape);
    };
}

// Builds the rows that drive the suite. Each holds a name, a kind, a factory that makes the node
// from an input, an action that sets the node going, and the bound its output is held to. The name
// also becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The generators' factories ignore the input they are given. Adding a row here is
// enough to add a test, as the suite takes its parameters from this table.
std::vector<Swept> sweptNodes() {
    // The action for nodes that need no starting. It serves the filters and the effects other than
    // the amplitude envelope, which is started like a generator. The generators use start, or
    // their own trigger or pluck.
    const auto none = [](VLNode&) {};
    // Inside this function the name hides the table() function further down. The auto-panner and
    // tremolo factories capture it by value, which they must: they are stored in the returned rows
    // and run after this local is gone, so a capture by reference would dangle.
    const auto table = sineTable();
    // The vector copies its rows out of the initializer list, so whatever a factory or action
    // captures has to be copyable. The create calls written in the lambdas run only when a factory
    // is called, so those nodes are not made while the table is being built.
    std::vector<Swept> nodes = {
        // Effects.
        {"StereoDelay", Kind::effect, effect<VLStereoDelay>(), none, withFeedback()},
        {"VariableDelay", Kind::effect, effect<VLVariableDelay>(), none, withFeedback()},
        {"BitCrusher", Kind::effect, effect<VLBitCrusher>(), none, fixed(4)},
        {"Clipper", Kind::effect, effect<VLClipper>(), none, fixed(4)},
        {"BrontalGuitarProcessor", Kind::effect, effect<VLBrontalGuitarProcessor>(), none,
         timesGains({"preGain", "postGain"})},
        {"TanhDistortion", Kind::effect, effect<VLTanhDistortion>(), none, tanhBound()},
        {"DynamicRangeCompressor", Kind::effect, effect<VLDynamicRangeCompressor>(), none, fixed(4)},
        {"VexmorCompressor", Kind::effect, effect<VLVexmorCompressor>(), none, fixed(4)},
        {"AmplitudeEnvelope", Kind::effect, effect<VLAmplitudeEnvelope>(), start, timesGains({"sustainLevel"})},
        {"AutoPanner", Kind::effect,
         [table](const std::shared_ptr<VLOutput>& in) -> std::shared_ptr<VLNode> {
             // This factory is written out because the node needs arguments besides its input,
             // whereas effect<>() is given none in this table. The declared return type turns the
             // concrete pointer into the base pointer that the row stores.
             return VLAutoPanner::create(in, 10, 1, table);
         },
         none, fixed(4)},
        {"AutoWah", Kind::effect, effect<VLAutoWah>(), none, timesGains({"amplitude"})},
        {"Chorus", Kind::effect, effect<VLChorus>(), none, withFeedback()},
        {"Flanger", Kind::effect, effect<VLFlanger>(), none, withFeedback()},
        {"Phaser", Kind::effect, effect<VLPhaser>(), none, withFeedback()},
        {"Tremolo", Kind::effect,
         [table](const std::shared_ptr<VLOutput>& in) -> std::shared_ptr<VLNode> {
             // Follows the auto-panner's pattern, with a captured copy of the sine table of its
             // own.
             return VLTremolo::create(in, 10, 1, table);
         },
         none, fixed(4)},
        {"PitchShifter", Kind::effect, effect<VLPitchShifter>(), none, fixed(4)},
        {"ChowningReverb", Kind::effect, effect<VLChowningReverb>(), none, fixed(4)},
        // A comb decaying over as long as 10 s sums its loop up to 1 / (1 - g), g its loop gain.
        {"CombFilterReverb", Kind::effect, effect<VLCombFilterReverb>(), none, fixed(64)},
        {"CostelloReverb", Kind::effect, effect<VLCostelloReverb>(), none, fixed(4)},
        {"FlatFrequencyResponseReverb", Kind::effect, effect<VLFlatFrequencyResponseReverb>(), none, fixed(4)},
        {"ZitaReverb", Kind::effect, effect<VLZitaReverb>(), none, fixed(4)},
        // Filters.
        {"BandPassButterworthFilter", Kind::filter, effect<VLBandPassButterworthFilter>(), none, fixed(4)},
        {"BandRejectButterworthFilter", Kind::filter, effect<VLBandRejectButterworthFilter>(), none, fixed(4)},
        {"DCBlock", Kind::filter, effect<VLDCBlock>(), none, fixed(4)},
        {"EqualizerFilter", Kind::filter, effect<VLEqualizerFilter>(), none, timesGains({"gain"})},
        {"FormantFilter", Kind::filter, effect<VLFormantFilter>(), none, fixed(4)},
        {"HighPassButterworthFilter", Kind::filter, effect<VLHighPassButterworthFilter>(), none, fixed(4)},
        {"HighShelfParametricEqualizerFilter", Kind::filter, effect<VLHighShelfParametricEqualizerFilter>(), none,
         timesGains({"gain"})},
        {"KorgLowPassFilter", Kind::filter, effect<VLKorgLowPassFilter>(), none, fixed(4)},
        {"LowPassButterworthFilter", Kind::filter, effect<VLLowPassButterworthFilter>(), none, fixed(4)},
        {"LowShelfParametricEqualizerFilter", Kind::filter, effect<VLLowShelfParametricEqualizerFilter>(), none,
         timesGains({"gain"})},
        {"ModalResonanceFilter", Kind::filter, effect<VLModalResonanceFilter>(), none, fixed(32)},
        {"MoogLadder", Kind::filter, effect<VLMoogLadder>(), none, fixed(4)},
        {"PeakingParametricEqualizerFilter", Kind::filter, effect<VLPeakingParametricEqualizerFilter>(), none,
         timesGains({"gain"})},
        {"ResonantFilter", Kind::filter, effect<VLResonantFilter>(), none, fixed(4)},
        {"RolandTB303Filter", Kind::filter, effect<VLRolandTB303Filter>(), none, fixed(4)},
        {"StringResonator", Kind::filter, effect<VLStringResonator>(), none, fixed(8)},
        {"ThreePoleLowpassFilter", Kind::filter, effect<VLThreePoleLowpassFilter>(), none, fixed(4)},
        {"ToneComplementFilter", Kind::filter, effect<VLToneComplementFilter>(), none, fixed(4)},
        {"ToneFilter", Kind::filter, effect<VLToneFilter>(), none, fixed(4)},
        // Generators.
        {"Oscillator", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLOscillator::create(); }, start,
         amplitudeTimes(1.01)},
        {"FMOscillator", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLFMOscillator::create(); },
         start, amplitudeTimes(1.01)},
        {"MorphingOscillator", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLMorphingOscillator::create(morphTables()); }, start,
         amplitudeTimes(1.01)},
        {"PWMOscillator", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLPWMOscillator::create(); },
         start, amplitudeTimes(1.01)},
        {"PhaseDistortionOscillator", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPhaseDistortionOscillator::create(); }, start,
         amplitudeTimes(1.01)},
        {"WhiteNoise", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLWhiteNoise::create(1); }, start,
         amplitudeTimes(1.01)},
        {"PinkNoise", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLPinkNoise::create(1); }, start,
         amplitudeTimes(2.0)},
        {"BrownianNoise", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLBrownianNoise::create(1); },
         start, amplitudeTimes(2.0)},
        {"VocalTract", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLVocalTract::create(160, 0.5, 1, 0.6, 0); }, start, fixed(1.0)},
        {"Drip", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLDrip::create(); },
         [](VLNode& n) { static_cast<VLDrip&>(n).trigger(); }, amplitudeTimes(4.0)},
        {"MetalBar", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLMetalBar::create(); },
         [](VLNode& n) { static_cast<VLMetalBar&>(n).trigger(); }, fixed(4.0)},
        {"PluckedString", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLPluckedString::create(220, 0.5); },
         [](VLNode& n) { static_cast<VLPluckedString&>(n).trigger(); }, amplitudeTimes(4.0)},
        {"Clarinet", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLClarinet::create(220, 0.5); },
         [](VLNode& n) { static_cast<VLClarinet&>(n).trigger(); }, amplitudeTimes(4.0)},
        {"Flute", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLFlute::create(220, 0.5); },
         [](VLNode& n) { static_cast<VLFlute&>(n).trigger(); }, amplitudeTimes(4.0)},
        {"RhodesPiano", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLRhodesPiano::create(220, 0.5); },
         [](VLNode& n) {
             // The cast is unchecked and holds only because the factory in this same row creates a
             // VLRhodesPiano. Factory and action have to be changed together, as a mismatch would
             // be undefined behaviour. The other triggered generators rely on the same pairing.
             auto& p = static_cast<VLRhodesPiano&>(n);
             // This trigger takes a frequency and an amplitude, so the values the node reports at
             // that moment are passed back in. Repeating the 220 and 0.5 from the factory would
             // instead strike at those figures whatever the node had been set to since.
             p.trigger(p.frequency(), p.amplitude());
         },
         amplitudeTimes(4.0)},
        {"TubularBells", Kind::generator,
         [](auto&) -> std::shared_ptr<VLNode> { return VLTubularBells::create(220, 0.5); },
         [](VLNode& n) {
             // Valid for the same reason as the Rhodes piano's cast: this row's factory makes a
             // VLTubularBells.
             auto& p = static_cast<VLTubularBells&>(n);
             // Strikes with the node's current frequency and amplitude, so that the level stays
             // tied to the amplitude setting this row's bound is based on.
             p.trigger(p.frequency(), p.amplitude());
         },
         amplitudeTimes(4.0)},
        // The shaker plays at the amplitude its node holds (0.5); its tree does not report it.
        {"Shaker", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLShaker::create(); },
         [](VLNode& n) { static_cast<VLShaker&>(n).trigger(); }, fixed(4.0 * 0.5)},
        {"Mandolin", Kind::generator, [](auto&) -> std::shared_ptr<VLNode> { return VLMandolin::create(); },
         [](VLNode& n) { static_cast<VLMandolin&>(n).pluck(0, 0.5, 127); }, fixed(4.0)},
    };
    return nodes;
}

// Gives the suite's registration and its tests one shared set of rows. The reference stays valid
// until the program's static objects are destroyed, so callers need not copy the rows.
const std::vector<Swept>& table() {
    // A function-local static is built once, on the first call. That call comes when GoogleTest
    // expands the parameters below, before any test runs, so the whole table is built even if a
    // filter selects a single node.
    static const std::vector<Swept> nodes = sweptNodes();
    return nodes;
}

// Adds nothing to Sweep but a suite name. GoogleTest ties parameters to the fixture's name, so a
// separate class keeps these rows apart from those of other suites derived from Sweep.
class NodeSweep : public Sweep {};

// The parameter is a row's name rather than the row itself, so a failure prints readable text. The
// row is then looked up in the same table the names were taken from, so each parameter has a
// match.
TEST_P(NodeSweep, StaysFiniteAndWithinItsBoundOverEveryParametersRange) { sweepNode(find(table(), GetParam())); }

INSTANTIATE_TEST_SUITE_P(Nodes, NodeSweep, ::testing::ValuesIn(namesOf(table())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
