/*
 * Turns the name of a framework effect into a started audio unit. A constant table pairs each name
 * with a function that makes the node with fixed starting values and no input; the list of names
 * is built from that table, and creation searches the table itself. Creation makes the node,
 * starts it if it can be toggled, and then hands out the unit inside it and not the node. The only
 * state that can change here is the shared list of names, which callers receive by reference.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitManager.hpp"

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/VLCrossfadeWrapper.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/Common/Nodes/Effects/Delay/Delay/VLDelay.hpp"
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusher.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipper.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessor.hpp"
#include "framework/Common/Nodes/Effects/Distortion/RingModulator/VLRingModulator.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWah.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Flanger/VLFlanger.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/TimePitch/VLTimePitch.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/VariSpeed/VLVariSpeed.hpp"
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
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfFilter/VLHighShelfFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassFilter/VLLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowShelfFilter/VLLowShelfFilter.hpp"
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
#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"

#include <algorithm>
#include <mutex>

namespace {

// One framework effect: its class name and how it is made (no input, its listed values).
struct InternalEffect {
    // Compared as text with the requested name, so it has to match exactly, including case. It is
    // also the text that internalAudioUnits() offers, so renaming an entry changes what callers
    // must ask for.
    const char* name;
    // A plain function pointer, so a table entry must be a lambda without captures that returns
    // exactly this type. Entries that call a class's own create therefore spell out the return
    // type, which converts the derived pointer; entries that use construct can leave it out,
    // because construct already returns the base pointer.
    std::shared_ptr<VLNode> (*make)();
};

// Serves the classes that the table makes through their constructor and not through a create
// function. The argument types are deduced from the literals in the table: 5.0 arrives as a
// double, while 5 would arrive as an int and be converted only in the constructor call.
template <class Node, class... Args>
std::shared_ptr<VLNode> construct(Args... args) {
    // The null first argument stands for the missing input. It has to be nullptr, because
    // make_shared forwards it with its type: a literal 0 would arrive as an int, which does not
    // convert to a pointer.
    return std::make_shared<Node>(nullptr, args...);
}

// Every framework effect that can be made by name; `internalAudioUnits()` lists these names.
const InternalEffect kInternalEffects[] = {
    {"VLAmplitudeEnvelope", [] -> std::shared_ptr<VLNode> { return VLAmplitudeEnvelope::create(nullptr, 0.1, 0.1, 1, 0.1); }},
    {"VLAutoWah", [] -> std::shared_ptr<VLNode> { return VLAutoWah::create(nullptr, 0, 1, 0.1); }},
    {"VLBandPassButterworthFilter", [] -> std::shared_ptr<VLNode> { return VLBandPassButterworthFilter::create(nullptr, 2000, 100); }},
    {"VLBandRejectButterworthFilter", [] -> std::shared_ptr<VLNode> { return VLBandRejectButterworthFilter::create(nullptr, 3000, 2000); }},
    {"VLBitCrusher", [] -> std::shared_ptr<VLNode> { return VLBitCrusher::create(nullptr, 8, 10000); }},
    {"VLBooster", [] -> std::shared_ptr<VLNode> { return VLBooster::create(nullptr, 1); }},
    {"VLChorus", [] -> std::shared_ptr<VLNode> { return VLChorus::create(nullptr, 1, 0.25, 0, 0.25, 0); }},
    {"VLChowningReverb", [] -> std::shared_ptr<VLNode> { return VLChowningReverb::create(nullptr); }},
    {"VLClipper", [] -> std::shared_ptr<VLNode> { return VLClipper::create(nullptr, 1); }},
    {"VLCombFilterReverb", [] -> std::shared_ptr<VLNode> { return VLCombFilterReverb::create(nullptr, 1, 0.1); }},
    {"VLCompressor", [] { return construct<VLCompressor>(-20.0, 5.0, 0.001, 0.05, 0.0); }},
    {"VLCostelloReverb", [] -> std::shared_ptr<VLNode> { return VLCostelloReverb::create(nullptr, 0.6, 4000); }},
    {"VLDCBlock", [] -> std::shared_ptr<VLNode> { return VLDCBlock::create(nullptr); }},
    {"VLDecimator", [] { return construct<VLDecimator>(0.5, 0.0, 1.0); }},
    {"VLDelay", [] { return construct<VLDelay>(1.0, 0.5, 15000.0, 0.5); }},
    {"VLDistortion", [] {
         // Sixteen values follow the null input, matched to the constructor's parameters by
         // position alone. All of them are doubles, so two values in the wrong order would still
         // compile and would only change the sound.
         return construct<VLDistortion>(0.1, 1.0, 0.5, 0.5, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 100.0, 100.0, 0.5, 0.0, -6.0,
                                        0.5);
     }},
    {"VLDynamicRangeCompressor", [] -> std::shared_ptr<VLNode> { return VLDynamicRangeCompressor::create(nullptr, 1, 0, 0.1, 0.1); }},
    {"VLVexmorCompressor", [] -> std::shared_ptr<VLNode> { return VLVexmorCompressor::create(nullptr, 1, 0, 0.1, 0.1, 0.1, true); }},
    {"VLEqualizerFilter", [] -> std::shared_ptr<VLNode> { return VLEqualizerFilter::create(nullptr, 1000, 100, 10); }},
    {"VLFader", [] -> std::shared_ptr<VLNode> { return VLFader::create(nullptr, 1, 1, 0, 0); }},
    {"VLFlanger", [] -> std::shared_ptr<VLNode> { return VLFlanger::create(nullptr, 1, 0.25, 0, 0.5); }},
    {"VLFlatFrequencyResponseReverb", [] -> std::shared_ptr<VLNode> { return VLFlatFrequencyResponseReverb::create(nullptr, 0.5, 0.1); }},
    {"VLFormantFilter", [] -> std::shared_ptr<VLNode> { return VLFormantFilter::create(nullptr, 1000, 0.007, 0.04); }},
    {"VLHighPassButterworthFilter", [] -> std::shared_ptr<VLNode> { return VLHighPassButterworthFilter::create(nullptr, 500); }},
    {"VLHighPassFilter", [] { return construct<VLHighPassFilter>(6900.0, 0.0); }},
    {"VLHighShelfFilter", [] { return construct<VLHighShelfFilter>(10000.0, 0.0); }},
    {"VLHighShelfParametricEqualizerFilter", [] -> std::shared_ptr<VLNode> { return VLHighShelfParametricEqualizerFilter::create(nullptr, 1000, 1, 0.707); }},
    {"VLKorgLowPassFilter", [] -> std::shared_ptr<VLNode> { return VLKorgLowPassFilter::create(nullptr, 1000, 1, 0); }},
    {"VLLowPassButterworthFilter", [] -> std::shared_ptr<VLNode> { return VLLowPassButterworthFilter::create(nullptr, 1000); }},
    {"VLLowPassFilter", [] { return construct<VLLowPassFilter>(6900.0, 0.0); }},
    {"VLLowShelfFilter", [] { return construct<VLLowShelfFilter>(80.0, 0.0); }},
    {"VLLowShelfParametricEqualizerFilter", [] -> std::shared_ptr<VLNode> { return VLLowShelfParametricEqualizerFilter::create(nullptr, 1000, 1, 0.707); }},
    {"VLModalResonanceFilter", [] -> std::shared_ptr<VLNode> { return VLModalResonanceFilter::create(nullptr, 500, 50); }},
    {"VLMoogLadder", [] -> std::shared_ptr<VLNode> { return VLMoogLadder::create(nullptr, 1000, 0.5); }},
    {"VLPanner", [] -> std::shared_ptr<VLNode> { return VLPanner::create(nullptr, 0); }},
    {"VLPeakingParametricEqualizerFilter", [] -> std::shared_ptr<VLNode> { return VLPeakingParametricEqualizerFilter::create(nullptr, 1000, 1, 0.707); }},
    {"VLPeakLimiter", [] { return construct<VLPeakLimiter>(); }},
    {"VLPhaser", [] -> std::shared_ptr<VLNode> { return VLPhaser::create(nullptr, 100, 800, 1000, 1.5, 1, 1, 0, 0, 30); }},
    {"VLPitchShifter", [] -> std::shared_ptr<VLNode> { return VLPitchShifter::create(nullptr, 0, 1024, 512); }},
    {"VLResonantFilter", [] -> std::shared_ptr<VLNode> { return VLResonantFilter::create(nullptr, 4000, 1000); }},
    {"VLBrontalGuitarProcessor", [] -> std::shared_ptr<VLNode> { return VLBrontalGuitarProcessor::create(nullptr, 5, 0.7, 0, 0, 0, 1); }},
    {"VLRingModulator", [] { return construct<VLRingModulator>(100.0, 100.0, 0.5, 1.0); }},
    {"VLRolandTB303Filter", [] -> std::shared_ptr<VLNode> { return VLRolandTB303Filter::create(nullptr, 500, 0.5, 2, 0.5); }},
    {"VLStereoDelay", [] -> std::shared_ptr<VLNode> { return VLStereoDelay::create(nullptr, 2.0, 0, 0, 0.5, false); }},
    {"VLStringResonator", [] -> std::shared_ptr<VLNode> { return VLStringResonator::create(nullptr, 100, 0.95); }},
    {"VLTanhDistortion", [] -> std::shared_ptr<VLNode> { return VLTanhDistortion::create(nullptr, 2, 0.5, 0, 0); }},
    {"VLThreePoleLowpassFilter", [] -> std::shared_ptr<VLNode> { return VLThreePoleLowpassFilter::create(nullptr, 0.5, 1500, 0.5); }},
    {"VLTimePitch", [] { return construct<VLTimePitch>(1.0, 0.0, 8.0); }},
    {"VLToneComplementFilter", [] -> std::shared_ptr<VLNode> { return VLToneComplementFilter::create(nullptr, 1000); }},
    {"VLToneFilter", [] -> std::shared_ptr<VLNode> { return VLToneFilter::create(nullptr, 1000); }},
    {"VLTremolo", [] -> std::shared_ptr<VLNode> {
         return VLTremolo::create(nullptr, 10, 1, std::make_shared<VLTable>(VLTableType::positiveSine, 0, 4096));
     }},
    {"VLVariableDelay", [] -> std::shared_ptr<VLNode> { return VLVariableDelay::create(nullptr, 0, 0); }},
    {"VLVariSpeed", [] { return construct<VLVariSpeed>(1.0); }},
    {"VLZitaReverb", [] -> std::shared_ptr<VLNode> { return VLZitaReverb::create(nullptr, 60, 200, 3, 2, 6000, 315, 0, 1500, 0, 1); }},
};

// Works on its own copy of the text and returns it. `from` must not be empty: an empty string is
// found at every position, so with a non-empty `to` the text would grow without end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not matched again. With "Local VLChorus" the match is at 0, eight characters become two, the
    // text is now "VLChorus", and the search from position 2 finds nothing.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Returns the one list shared by the whole program, not a copy, so a caller that sorts or edits it
// changes what later callers see. Such an edit does not affect which effects can be made, because
// createInternalEffect looks in the table and not in this list.
std::vector<std::string>& VLAudioUnitManager::internalAudioUnits() {
    // Filled once, on the first call; the language guarantees that this initialization is
    // thread-safe, but later changes through the returned reference have no such protection. The
    // names start in table order, which is not alphabetical: VLVexmorCompressor, for instance,
    // comes before VLEqualizerFilter.
    static std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& effect : kInternalEffects) list.emplace_back(effect.name);
        return list;
    }();
    return names;
}

// Gives null both for a name that is not in the table and for a node that yields no usable unit,
// so a caller cannot tell the two apart. Nothing is logged here; createEffect does that for its
// own callers.
std::shared_ptr<AVAudioUnit> VLAudioUnitManager::createInternalEffect(const std::string& name) {
    // "Local VLDelay" becomes "VLDelay", and a name without the prefix passes through unchanged,
    // so both spellings reach the same entry.
    const std::string className = replaceAll(name, "Local VL", "VL");
    // A linear search that does not depend on the order of the table, so entries can be added
    // anywhere. If a name appeared twice, the first entry would be used.
    const auto effect = std::find_if(std::begin(kInternalEffects), std::end(kInternalEffects),
                                     [&](const InternalEffect& e) { return className == e.name; });
    if (effect == std::end(kInternalEffects)) return nullptr;
    // The maker runs on every call and nothing is cached, so asking twice for the same name does
    // not return a remembered unit.
    auto node = effect->make();
    if (!node) return nullptr;
    // Done here because the caller receives only the unit and has no node to start. Nodes that are
    // not toggleable skip this step and are used as they were made.
    if (auto toggleable = std::dynamic_pointer_cast<VLToggleable>(node)) toggleable->start();
    // The cast gives null if the node has no unit or if its unit is some other kind of audio node.
    // Neither case is final, since the node may still be a wrapper, which is tried next.
    if (auto unit = std::dynamic_pointer_cast<AVAudioUnit>(node->avAudioUnit())) return unit;
    // A crossfade wrapper's effect is its inner unit; the wrapper's own mixers leave the
    // engine with it, so the unit handed out stands alone.
    if (auto wrapper = std::dynamic_pointer_cast<VLCrossfadeWrapper>(node)) {
        // Fetched before the detach, so this pointer already holds the unit whatever the wrapper
        // lets go of.
        auto unit = wrapper->internalEffect();
        wrapper->detach();
        return unit;
    }
    // Reached when the node exists but offers neither a unit of its own nor a wrapped one. The
    // local pointer to the node is released on return.
    return nullptr;
}
