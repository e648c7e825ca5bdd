/*
 * Builds the mono nodes of the operation graph: literal texts, arithmetic, generators, envelopes
 * and controls. The generated ones go through `create`, which hands a Sporth word, its set-up text
 * and the ordered inputs to `assign`; the inherited `sporth` later turns the finished graph into
 * text. Inputs must be listed in the order the word expects on the stack, which in several
 * builders is not the order of the C++ parameters. The input, trigger and parameter nodes are
 * shared by the whole process, and replacing one affects graphs built afterwards, not those that
 * already hold the old node.
 */
#include "framework/Common/Operations/VLOperation.hpp"

#include "framework/Common/Operations/VLStereoOperation.hpp"
#include "platform/foundation/FloatText.hpp"

#include <mutex>

namespace {

// Each text ends in a blank because `inlineSporth` joins a literal text to the next word without
// adding a separator.
struct FixedOperations {
    std::shared_ptr<VLOperation> leftInput = VLOperation::fromText("(14 p) ");
    std::shared_ptr<VLOperation> rightInput = VLOperation::fromText("(15 p) ");
    // This is the same text as that of the first parameter, so a graph that uses both gets one
    // slot for the two: `recursiveDependencies` keeps whichever it meets first.
    std::shared_ptr<VLOperation> trigger = VLOperation::fromText("(0 p) ");
    std::vector<std::shared_ptr<VLOperation>> parameters = [] {
        std::vector<std::shared_ptr<VLOperation>> all;
        for (int i = 0; i < 14; ++i) all.push_back(VLOperation::fromText("(" + std::to_string(i) + " p) "));
        return all;
    }();
};

// The nodes are made on the first call, which avoids any dependence on the order in which globals
// are initialized. The initializers must not call `leftInput()` or the other accessors, since that
// would enter this function again before the static is ready.
FixedOperations& fixed() {
    static FixedOperations operations;
    return operations;
}

// The set-up text of a single-table oscillator and its module.
std::string tableSetup(const char* name, const char* points) {
    // `points` holds pairs of position and value, joined by straight lines across a table of 4096
    // entries. `name` must equal the one given to `tableModule`, because the oscillator finds its
    // table by that name.
    return std::string("\"") + name + "\" 4096 \"" + points + "\" gen_line";
}
std::string tableModule(const char* name) { return std::string("\"") + name + "\" osc"; }

} // namespace

std::shared_ptr<VLOperation> VLOperation::create(std::string module, std::string setup, const VLArguments& inputs) {
    // Nodes have to be owned by a shared pointer, because `toMono` relies on `shared_from_this`.
    auto operation = std::make_shared<VLOperation>();
    operation->assign(std::move(module), std::move(setup), inputs);
    return operation;
}

std::shared_ptr<VLOperation> VLOperation::fromDouble(double value) {
    return fromText(platform::describeDouble(value) + " ");
}

// Inputs and module stay empty, as `inlineSporth` returns a non-empty text before looking at
// either. The caller must supply the trailing blank, or the text runs into the word that follows
// it.
std::shared_ptr<VLOperation> VLOperation::fromText(std::string text) {
    auto operation = std::make_shared<VLOperation>();
    operation->valueText = std::move(text);
    return operation;
}

std::shared_ptr<VLOperation> VLOperation::leftInput() { return fixed().leftInput; }
std::shared_ptr<VLOperation> VLOperation::rightInput() { return fixed().rightInput; }
std::shared_ptr<VLOperation> VLOperation::trigger() { return fixed().trigger; }
// The caller gets a copy of the list, but its elements are the shared nodes. Changing the list
// itself has no effect here; that takes `setParameters`.
std::vector<std::shared_ptr<VLOperation>> VLOperation::parameters() { return fixed().parameters; }
void VLOperation::setLeftInput(std::shared_ptr<VLOperation> operation) { fixed().leftInput = std::move(operation); }
void VLOperation::setRightInput(std::shared_ptr<VLOperation> operation) { fixed().rightInput = std::move(operation); }
void VLOperation::setTrigger(std::shared_ptr<VLOperation> operation) { fixed().trigger = std::move(operation); }
void VLOperation::setParameters(std::vector<std::shared_ptr<VLOperation>> operations) {
    fixed().parameters = std::move(operations);
}

// No new node is made, so an effect applied to a mono operation takes this very node as its input
// and can fetch its slot. The unchecked cast holds because the class is final.
std::shared_ptr<VLOperation> VLOperation::toMono() {
    return std::static_pointer_cast<VLOperation>(shared_from_this());
}

std::shared_ptr<VLStereoOperation> VLOperation::toStereo() {
    auto stereo = VLParameter::toStereo();
    std::string setup;
    // Joins the texts with a blank and a line feed and skips empty ones, so there is no separator
    // at the start or the end.
    auto addSetup = [&setup](const std::string& text) {
        if (text.empty()) return;
        if (!setup.empty()) setup += " \n";
        setup += text;
    };
    // Set-ups from below come first and this node's own comes last. For a `sawtooth` whose
    // frequency is a `square`, the square table is defined before the sawtooth table. A dependency
    // used twice contributes its set-up once.
    for (auto& dependency : recursiveDependencies()) addSetup(dependency->setupSporth);
    addSetup(setupSporth);
    stereo->setupSporth = std::move(setup);
    return stereo;
}

// These words take one value from the stack and leave one, so this node is the sole input.
std::shared_ptr<VLOperation> VLOperation::unary(const char* word) { return create(word, "", {toMono()}); }
std::shared_ptr<VLOperation> VLOperation::abs() { return unary("abs"); }
std::shared_ptr<VLOperation> VLOperation::floor() { return unary("floor"); }
std::shared_ptr<VLOperation> VLOperation::fract() { return unary("frac"); }
std::shared_ptr<VLOperation> VLOperation::log() { return unary("log"); }
std::shared_ptr<VLOperation> VLOperation::log10() { return unary("log10"); }
std::shared_ptr<VLOperation> VLOperation::round() { return unary("round"); }
std::shared_ptr<VLOperation> VLOperation::midiNoteToFrequency() { return unary("mtof"); }

// The free forms let callers write `abs(x)` in the style of ordinary maths. The pointer is
// dereferenced, so it must not be null.
std::shared_ptr<VLOperation> abs(const std::shared_ptr<VLOperation>& operation) { return operation->abs(); }
std::shared_ptr<VLOperation> floor(const std::shared_ptr<VLOperation>& operation) { return operation->floor(); }
std::shared_ptr<VLOperation> fract(const std::shared_ptr<VLOperation>& operation) { return operation->fract(); }
std::shared_ptr<VLOperation> log(const std::shared_ptr<VLOperation>& operation) { return operation->log(); }
std::shared_ptr<VLOperation> log10(const std::shared_ptr<VLOperation>& operation) { return operation->log10(); }
std::shared_ptr<VLOperation> round(const std::shared_ptr<VLOperation>& operation) { return operation->round(); }

// `dup` copies the value, and `pset` uses up the copy and the index, so the original stays as the
// result. `save(3)` writes `dup 3 pset`, which `(3 p)` can then read. The write happens only in a
// program whose graph contains the returned node.
std::shared_ptr<VLOperation> VLOperation::save(std::int64_t parameterIndex) {
    return create("dup " + std::to_string(parameterIndex) + " pset", "", {toMono()});
}

std::shared_ptr<VLOperation> VLOperation::plus(VLArgument b) { return create("+", "", {toMono(), b}); }
std::shared_ptr<VLOperation> VLOperation::offsetBy(VLArgument b) { return plus(b); }
// The order of operands matters here and in `dividedBy`: this node is pushed first, so
// `a->minus(b)` computes a - b.
std::shared_ptr<VLOperation> VLOperation::minus(VLArgument b) { return create("-", "", {toMono(), b}); }
std::shared_ptr<VLOperation> VLOperation::times(VLArgument b) { return create("*", "", {toMono(), b}); }
std::shared_ptr<VLOperation> VLOperation::scaledBy(VLArgument b) { return times(b); }
std::shared_ptr<VLOperation> VLOperation::dividedBy(VLArgument b) { return create("/", "", {toMono(), b}); }

std::shared_ptr<VLOperation> VLOperation::sineWave(VLArgument frequency, VLArgument amplitude) {
    return create("sine", "", {frequency, amplitude});
}
// The `bl` oscillators make their band-limited waveforms themselves, so they need no table and no
// set-up text.
std::shared_ptr<VLOperation> VLOperation::squareWave(VLArgument frequency, VLArgument amplitude,
                                                     VLArgument pulseWidth) {
    return create("blsquare", "", {frequency, amplitude, pulseWidth});
}
std::shared_ptr<VLOperation> VLOperation::sawtoothWave(VLArgument frequency, VLArgument amplitude) {
    return create("blsaw", "", {frequency, amplitude});
}
std::shared_ptr<VLOperation> VLOperation::triangleWave(VLArgument frequency, VLArgument amplitude) {
    return create("bltriangle", "", {frequency, amplitude});
}
// The table holds -1 from entry 0 to 2047 and 1 from 2048 to 4095, two halves of equal length with
// a jump between neighbouring entries.
std::shared_ptr<VLOperation> VLOperation::square(VLArgument frequency, VLArgument amplitude, VLArgument phase) {
    return create(tableModule("square"), tableSetup("square", "0 -1 2047 -1 2048 1 4095 1"),
                  {frequency, amplitude, phase});
}
std::shared_ptr<VLOperation> VLOperation::sawtooth(VLArgument frequency, VLArgument amplitude, VLArgument phase) {
    return create(tableModule("sawtooth"), tableSetup("sawtooth", "0 -1 4095 1"), {frequency, amplitude, phase});
}
// The same ramp as in `sawtooth` with its end values exchanged: it falls from 1 to -1.
std::shared_ptr<VLOperation> VLOperation::reverseSawtooth(VLArgument frequency, VLArgument amplitude,
                                                          VLArgument phase) {
    return create(tableModule("revsaw"), tableSetup("revsaw", "0 1 4095 -1"), {frequency, amplitude, phase});
}
// The line climbs from -1 to 1 over the first 2048 positions and returns over the next 2048.
std::shared_ptr<VLOperation> VLOperation::triangle(VLArgument frequency, VLArgument amplitude, VLArgument phase) {
    return create(tableModule("triangle"), tableSetup("triangle", "0 -1 2048 1 4096 -1"),
                  {frequency, amplitude, phase});
}
// The four tables are defined in the set-up, and the module must name them exactly as they are
// spelled there.
std::shared_ptr<VLOperation> VLOperation::morphingOscillator(VLArgument frequency, VLArgument amplitude,
                                                             VLArgument index) {
    const std::string setup = "\"sine\"     4096  gen_sine \n"
                              " \"square\"   4096 \"0 1 2047 1 2048 -1 4095 -1\" gen_line \n"
                              " \"sawtooth\" 4096 \"0 -1 4095 1\" gen_line \n"
                              " \"revsaw\"   4096 \"0 1 4095 -1\" gen_line \n";
    // `index` has to be the last input, because `3 /` acts on the top of the stack. It maps 0 to 3
    // onto 0 to 1, so an index of 1.5 becomes 0.5, midway through the four tables. The 0 after it
    // is the phase.
    return create("3 / 0 \"sine\" \"square\" \"sawtooth\" \"revsaw\" oscmorph4", setup, {frequency, amplitude, index});
}
// Amplitude is the last parameter but the second value pushed, right after the base frequency.
std::shared_ptr<VLOperation> VLOperation::fmOscillator(VLArgument baseFrequency, VLArgument carrierMultiplier,
                                                       VLArgument modulatingMultiplier, VLArgument modulationIndex,
                                                       VLArgument amplitude) {
    return create("fm", "", {baseFrequency, amplitude, carrierMultiplier, modulatingMultiplier, modulationIndex});
}
std::shared_ptr<VLOperation> VLOperation::phasor(VLArgument frequency, double phase) {
    return create("phasor", "", {frequency, phase});
}
// The trigger is pushed first. `lowestFrequency` is a plain double, so it is fixed when the node
// is built.
std::shared_ptr<VLOperation> VLOperation::pluckedString(std::shared_ptr<VLOperation> trigger, VLArgument frequency,
                                                        VLArgument amplitude, double lowestFrequency) {
    return create("pluck", "", {std::move(trigger), frequency, amplitude, lowestFrequency});
}
std::shared_ptr<VLOperation> VLOperation::vocalTract(VLArgument frequency, VLArgument tonguePosition,
                                                     VLArgument tongueDiameter, VLArgument tenseness,
                                                     VLArgument nasality) {
    return create("voc", "", {frequency, tonguePosition, tongueDiameter, tenseness, nasality});
}
std::shared_ptr<VLOperation> VLOperation::whiteNoise(VLArgument amplitude) { return create("noise", "", {amplitude}); }
std::shared_ptr<VLOperation> VLOperation::pinkNoise(VLArgument amplitude) {
    return create("pinknoise", "", {amplitude});
}
// Unlike `noise` and `pinknoise`, `brown` takes no amplitude. It pushes its sample above the
// amplitude already on the stack, and `*` multiplies the two.
std::shared_ptr<VLOperation> VLOperation::brownianNoise(VLArgument amplitude) {
    return create("brown *", "", {amplitude});
}
std::shared_ptr<VLOperation> VLOperation::jitter(VLArgument amplitude, VLArgument minimumFrequency,
                                                 VLArgument maximumFrequency) {
    return create("jitter", "", {amplitude, minimumFrequency, maximumFrequency});
}
std::shared_ptr<VLOperation> VLOperation::randomNumberPulse(VLArgument minimum, VLArgument maximum,
                                                            VLArgument updateFrequency) {
    return create("randh", "", {minimum, maximum, updateFrequency});
}
std::shared_ptr<VLOperation> VLOperation::randomVertexPulse(VLArgument minimum, VLArgument maximum,
                                                            VLArgument updateFrequency) {
    return create("randi", "", {minimum, maximum, updateFrequency});
}
// `metro` takes a rate and `dmetro` the time between triggers, so `metronome(2)` and
// `periodicTrigger(0.5)` both fire twice a second.
std::shared_ptr<VLOperation> VLOperation::metronome(VLArgument frequency) { return create("metro", "", {frequency}); }
std::shared_ptr<VLOperation> VLOperation::periodicTrigger(VLArgument period) { return create("dmetro", "", {period}); }
// Duration goes between start and end in the text, although it is the last parameter;
// `exponentialSegment` uses the same order.
std::shared_ptr<VLOperation> VLOperation::lineSegment(std::shared_ptr<VLOperation> trigger, VLArgument start,
                                                      VLArgument end, VLArgument duration) {
    return create("line", "", {std::move(trigger), start, duration, end});
}
std::shared_ptr<VLOperation> VLOperation::exponentialSegment(std::shared_ptr<VLOperation> trigger, VLArgument start,
                                                             VLArgument end, VLArgument duration) {
    return create("expon", "", {std::move(trigger), start, duration, end});
}

// This signal is pushed first and stays below the envelope's arguments. `tenv` uses up the trigger
// and the three times and leaves the envelope, which `*` then applies to the signal.
std::shared_ptr<VLOperation> VLOperation::triggeredWithEnvelope(std::shared_ptr<VLOperation> trigger,
                                                                VLArgument attack, VLArgument hold,
                                                                VLArgument release) {
    return create("tenv *", "", {toMono(), std::move(trigger), attack, hold, release});
}
// This works like `triggeredWithEnvelope`, but `adsr` takes five values, with the gate lowest,
// before `*` scales the signal.
std::shared_ptr<VLOperation> VLOperation::gatedADSREnvelope(VLArgument gate, VLArgument attack, VLArgument decay,
                                                            VLArgument sustain, VLArgument release) {
    return create("adsr *", "", {toMono(), gate, attack, decay, sustain, release});
}
std::shared_ptr<VLOperation> VLOperation::portamento(VLArgument halfDuration) {
    return create("port", "", {toMono(), halfDuration});
}
// This node is the trigger being counted. The last argument of `count` asks it to stop at the
// maximum, hence the inversion: looping writes 0, not looping writes 1.
std::shared_ptr<VLOperation> VLOperation::count(VLArgument maximum, bool looping) {
    return create("count", "", {toMono(), maximum, looping ? 0 : 1});
}
// Here this node is pushed last, not first, because `incr` expects the starting value after its
// trigger, step and limits.
std::shared_ptr<VLOperation> VLOperation::increment(VLArgument on, VLArgument by, VLArgument minimum,
                                                    VLArgument maximum) {
    return create("incr", "", {on, by, minimum, maximum, toMono()});
}
// `biscale` expects a signal between -1 and 1 and maps that range onto the limits: with 100 and
// 300, an input of 0 becomes 200.
std::shared_ptr<VLOperation> VLOperation::scale(VLArgument minimum, VLArgument maximum) {
    return create("biscale", "", {toMono(), minimum, maximum});
}
