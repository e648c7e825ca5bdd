/*
 * Turns a graph of sound operations into one Sporth program, and offers the effect builders that
 * extend such a graph. The builders only make a new node with the processed signal as its first
 * input; no text is written until `sporth` runs. `sporth` clears old slots, lists the mono
 * operations below the node, stores each result in a table slot, and lets `inlineSporth` fetch it
 * from there. The slot numbers live in the nodes themselves, so two graphs that share nodes must
 * be written one after the other.
 */
#include "framework/Common/Operations/VLComputedParameter.hpp"

#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/Common/Operations/VLStereoOperation.hpp"

#include <set>
#include <unordered_set>

namespace {

// The quotes belong to the value, because Sporth writes its string arguments in quotes.
const std::string kTable = "\"vl\"";

// Every computed operation reachable from `root` through inputs, `root` included.
void collectReachable(VLComputedParameter* root, std::unordered_set<VLComputedParameter*>& seen) {
    // Stopping at a node already seen keeps a shared input from being walked again for each path
    // that leads to it.
    if (!seen.insert(root).second) return;
    // This follows `inputs`, not `dependencies`, so it also passes through stereo operations,
    // whose own inputs may hold slots from an earlier text.
    for (auto& input : root->inputs)
        if (auto* computed = dynamic_cast<VLComputedParameter*>(input.get())) collectReachable(computed, seen);
}

} // namespace

// Entries are appended to `inputs` and `dependencies` without clearing them, so the node should be
// freshly made; a second call would keep the old inputs in front of the new ones.
void VLComputedParameter::assign(std::string moduleText, std::string setup, const VLArguments& arguments) {
    module = std::move(moduleText);
    setupSporth = std::move(setup);
    // A literal text would win over the module in `inlineSporth`, so it has to be empty for a
    // generated node.
    valueText.clear();
    savedLocation = -1;
    for (const VLArgument& argument : arguments) {
        inputs.push_back(argument.parameter);
        // The cast gives null for other kinds of parameter, such as a stereo operation. Those stay
        // in `inputs` alone, get no slot and are written out in place.
        if (auto operation = std::dynamic_pointer_cast<VLOperation>(argument.parameter))
            dependencies.push_back(std::move(operation));
    }
}

// Adds each dependency after everything below it, so that a slot is filled before a later line
// fetches it. For `x.plus(x)` the collected list is x, x and the result is a single x.
std::vector<std::shared_ptr<VLOperation>> VLComputedParameter::recursiveDependencies() {
    std::vector<std::shared_ptr<VLOperation>> all;
    for (auto& dependency : dependencies) {
        auto below = dependency->recursiveDependencies();
        all.insert(all.end(), below.begin(), below.end());
        all.push_back(dependency);
    }
    std::vector<std::shared_ptr<VLOperation>> unique;
    // Comparing texts instead of pointers merges separate nodes that write the same words. The
    // first one is kept, which leaves children ahead of their parents. The texts depend on slots
    // already set, which is why `sporth` resets them before it asks for this list.
    std::set<std::string> texts;
    for (auto& operation : all)
        if (texts.insert(operation->inlineSporth()).second) unique.push_back(operation);
    return unique;
}

// Inputs come first and the module last, as postfix needs. With the default left input,
// `leftInput()->abs()` gives `(14 p) abs `, or `0 "vl" tget abs ` once that input owns slot 0.
std::string VLComputedParameter::inlineSporth() {
    if (!valueText.empty()) return valueText;
    std::string text;
    for (auto& input : inputs) {
        auto* operation = dynamic_cast<VLOperation*>(input.get());
        // The slot of the input is tested, not that of this node, so a dependency that has just
        // been numbered still writes its full computation and not a fetch of itself.
        if (operation != nullptr && operation->savedLocation >= 0)
            text += std::to_string(operation->savedLocation) + " " + kTable + " tget ";
        else if (operation != nullptr)
            text += operation->inlineSporth();
        else
            text += input->description() + " ";
    }
    return text + module + " ";
}

// Writes one zero per slot, so the table is exactly as long as the dependency list: a count of 3
// gives `"vl" "0 0 0 " gen_vals `.
std::string VLComputedParameter::tableLine(std::size_t count) const {
    if (count == 0) return "";
    std::string zeros;
    for (std::size_t i = 0; i < count; ++i) zeros += "0 ";
    return kTable + " \"" + zeros + "\" gen_vals \n";
}

std::string VLComputedParameter::sporth() {
    // Locations left by earlier texts must not reach this one: a fetch names a slot of
    // this program's own table only.
    std::unordered_set<VLComputedParameter*> reachable;
    collectReachable(this, reachable);
    for (auto* operation : reachable) operation->savedLocation = -1;

    const auto dependenciesInOrder = recursiveDependencies();
    std::string text = tableLine(dependenciesInOrder.size());
    for (std::size_t i = 0; i < dependenciesInOrder.size(); ++i) {
        auto& dependency = dependenciesInOrder[i];
        // Numbering a node only when its line is due means that an earlier line cannot fetch a
        // slot that is still unfilled.
        dependency->savedLocation = static_cast<std::int64_t>(i);
        // The set-up must come first, since the computation on the next line may read the tables
        // it defines.
        text += dependency->setupSporth + " \n";
        // `tset` takes value, index and table name in that order. The default left input in slot 0
        // gives `(14 p)  0 "vl" tset`.
        text += dependency->inlineSporth() + " " + std::to_string(i) + " " + kTable + " tset\n";
    }
    // This node gets no slot: its own line comes last and leaves its result on the stack as the
    // program's output.
    text += setupSporth + " \n";
    text += inlineSporth() + " \n";
    return text;
}

namespace {

// The signal is pushed first and so lies deepest on the stack, with `more` above it in the given
// order. Numbers at the start of `word` come after all of these, next to the operation's name.
std::shared_ptr<VLOperation> mono(VLComputedParameter& self, const char* word, VLArguments more) {
    VLArguments inputs{self.toMono()};
    inputs.insert(inputs.end(), more.begin(), more.end());
    return VLOperation::create(word, "", inputs);
}

} // namespace

std::shared_ptr<VLOperation> VLComputedParameter::lowPassFilter(VLArgument halfPowerPoint) {
    return mono(*this, "tone", {halfPowerPoint});
}
std::shared_ptr<VLOperation> VLComputedParameter::highPassFilter(VLArgument halfPowerPoint) {
    return mono(*this, "atone", {halfPowerPoint});
}
std::shared_ptr<VLOperation> VLComputedParameter::lowPassButterworthFilter(VLArgument cutoffFrequency) {
    return mono(*this, "butlp", {cutoffFrequency});
}
// The node made here is a VLOperation, but the return type is its base, so arithmetic such as
// `plus` is not available on the result without a cast.
std::shared_ptr<VLComputedParameter> VLComputedParameter::highPassButterworthFilter(VLArgument cutoffFrequency) {
    return mono(*this, "buthp", {cutoffFrequency});
}
std::shared_ptr<VLOperation> VLComputedParameter::moogLadderFilter(VLArgument cutoffFrequency, VLArgument resonance) {
    return mono(*this, "moogladder", {cutoffFrequency, resonance});
}
std::shared_ptr<VLOperation> VLComputedParameter::korgLowPassFilter(VLArgument cutoffFrequency, VLArgument resonance,
                                                                    VLArgument saturation) {
    return mono(*this, "wpkorg35", {cutoffFrequency, resonance, saturation});
}
// The text order differs from the parameter order: distortion is declared first but pushed last.
std::shared_ptr<VLOperation> VLComputedParameter::threePoleLowPassFilter(VLArgument distortion,
                                                                         VLArgument cutoffFrequency,
                                                                         VLArgument resonance) {
    return mono(*this, "lpf18", {cutoffFrequency, resonance, distortion});
}
std::shared_ptr<VLOperation> VLComputedParameter::resonantFilter(VLArgument frequency, VLArgument bandwidth) {
    return mono(*this, "reson", {frequency, bandwidth});
}
std::shared_ptr<VLOperation> VLComputedParameter::modalResonanceFilter(VLArgument frequency,
                                                                       VLArgument qualityFactor) {
    return mono(*this, "mode", {frequency, qualityFactor});
}
std::shared_ptr<VLOperation> VLComputedParameter::stringResonator(VLArgument frequency, VLArgument feedback) {
    return mono(*this, "streson", {frequency, feedback});
}
std::shared_ptr<VLOperation> VLComputedParameter::dcBlock() { return mono(*this, "dcblock", {}); }
// Amplitude is pushed before wah, and the fixed 100 follows both as the last argument.
std::shared_ptr<VLOperation> VLComputedParameter::autoWah(VLArgument wah, VLArgument amplitude) {
    return mono(*this, "100 autowah", {amplitude, wah});
}
std::shared_ptr<VLOperation> VLComputedParameter::pitchShift(VLArgument semitones) {
    return mono(*this, "1000 100 pshift", {semitones});
}
std::shared_ptr<VLOperation> VLComputedParameter::distort(VLArgument pregain, VLArgument postgain,
                                                          VLArgument positiveShapeParameter,
                                                          VLArgument negativeShapeParameter) {
    return mono(*this, "dist", {pregain, postgain, positiveShapeParameter, negativeShapeParameter});
}
std::shared_ptr<VLOperation> VLComputedParameter::clip(VLArgument limit) { return mono(*this, "clip", {limit}); }
std::shared_ptr<VLOperation> VLComputedParameter::bitCrush(VLArgument bitDepth, VLArgument sampleRate) {
    return mono(*this, "bitcrush", {bitDepth, sampleRate});
}
std::shared_ptr<VLOperation> VLComputedParameter::trackedAmplitude(VLArgument) { return mono(*this, "rms", {}); }
// Feedback goes before time in the text. `time` is a plain double, so it cannot be driven by
// another operation.
std::shared_ptr<VLOperation> VLComputedParameter::delay(double time, VLArgument feedback) {
    return mono(*this, "delay", {feedback, time});
}
std::shared_ptr<VLOperation> VLComputedParameter::variableDelay(VLArgument time, VLArgument feedback,
                                                                double maximumDelayTime) {
    return mono(*this, "vdelay", {feedback, time, maximumDelayTime});
}
// The text order is signal, feedback, time, maximum delay, samples; the last two are plain numbers
// fixed when the node is built.
std::shared_ptr<VLOperation> VLComputedParameter::smoothDelay(VLArgument time, VLArgument feedback,
                                                              std::int64_t samples, double maximumDelayTime) {
    return mono(*this, "smoothdelay", {feedback, time, maximumDelayTime, samples});
}
std::shared_ptr<VLOperation> VLComputedParameter::reverberateWithChowning() { return mono(*this, "jcrev", {}); }
std::shared_ptr<VLOperation> VLComputedParameter::reverberateWithCombFilter(VLArgument reverbDuration,
                                                                            VLArgument loopDuration) {
    return mono(*this, "comb", {reverbDuration, loopDuration});
}
std::shared_ptr<VLOperation> VLComputedParameter::reverberateWithFlatFrequencyResponse(VLArgument reverbDuration,
                                                                                       double loopDuration) {
    return mono(*this, "allpass", {reverbDuration, loopDuration});
}

std::shared_ptr<VLStereoOperation> VLComputedParameter::pan(VLArgument position) {
    return VLStereoOperation::create("pan", "", {toMono(), position});
}
// The stereo form of the signal is one entry in the input list, although its text pushes two
// channel values below the position.
std::shared_ptr<VLStereoOperation> VLComputedParameter::stereoPan(VLArgument position) {
    return VLStereoOperation::create("panst", "", {toStereo(), position});
}
std::shared_ptr<VLStereoOperation> VLComputedParameter::reverberateWithCostello(VLArgument feedback,
                                                                                VLArgument cutoffFrequency) {
    return VLStereoOperation::create("revsc", "", {toStereo(), feedback, cutoffFrequency});
}
