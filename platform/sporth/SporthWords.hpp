#pragma once

#include "platform/sporth/SporthProgram.hpp"

#include <span>
#include <string_view>

// The words of the language. Each entry names a word, its inputs from the bottom of the
// stack to the top (a trailing "*" marks an input read at initialisation only, a trailing
// "$" a string) and how many values it leaves.
//
// Behaviour the short names do not say:
// - Binary words pop b, then a, and push a op b ("5 2 -" leaves 3; "/" by 0 leaves 0).
// - "rot" brings the third value up: a b c becomes b c a. "swap": a b becomes b a.
// - "branch" leaves its second input when the gate is 0, else its third.
// - "cf" mixes a and b linearly: position 0 gives a, 1 gives b (held to 0 ... 1).
// - "eq" leaves 1 when a equals b, else 0. "bpm2rate" divides by 60. "mtof" turns a MIDI
//   note number into Hz (69 is 440). "biscale" maps -1 ... 1 onto min ... max.
// - "metro" and "dmetro" fire on their first frame. "count" reads -1 until its first
//   trigger, then 0 to count - 1 (mode 0 loops; mode 1 stops and reads -1).
// - "line" and "expon" hold their end value until their first non-zero trigger, so a voice
//   built on them is silent until played; "tenv", "tenvx" and "adsr" read 0 until then.
// - "sine" is "osc" on one sine table shared by every program; "fm" reads the same table.
// - "p" reads register `index` and "pset" writes it (16 registers; an index outside 0 ... 15
//   reads 0 and writes nothing). "tget" and "tset" read and write a named table the same
//   way (an index outside the table reads 0 and writes nothing).
// - "gen_vals" makes a table of the numbers in `values`; "gen_line" one of `size` points
//   through the index-value pairs of `points`, holding the last value after the last pair;
//   "gen_sine" one cycle of a sine. A name defined again points later words at the new table.
// - "fe" calls the function `name` of the plumber's function map, one user-data slot per use.
// - "pan" places a mono signal with the equal-power law (-1 left, 1 right); "panst" and
//   "revsc" take and leave a stereo pair, left below right.
// - "brown" leaves Brownian noise of peak level about 1.
namespace platform::sporth {

struct WordSpec {
    std::string_view name;
    std::string_view inputs;
    int outputs;
};

inline constexpr WordSpec kWords[] = {
    // arithmetic and stack
    {"+", "a b", 1}, {"-", "a b", 1}, {"*", "a b", 1}, {"/", "a b", 1},
    {"add", "a b", 1}, {"mul", "a b", 1}, {"max", "a b", 1}, {"min", "a b", 1},
    {"eq", "a b", 1}, {"swap", "a b", 2}, {"dup", "a", 2}, {"drop", "a", 0},
    {"rot", "a b c", 3}, {"abs", "x", 1}, {"floor", "x", 1}, {"frac", "x", 1},
    {"log", "x", 1}, {"log10", "x", 1}, {"round", "x", 1}, {"mtof", "note", 1},
    {"bpm2rate", "bpm", 1}, {"branch", "gate a b", 1}, {"cf", "a b pos", 1},
    {"biscale", "in min max", 1},
    // registers, tables, functions
    {"p", "index", 1}, {"pset", "value index", 0},
    {"tget", "index table$", 1}, {"tset", "value index table$", 0},
    {"gen_vals", "name$ values$", 0}, {"gen_line", "name$ size* points$", 0},
    {"gen_sine", "name$ size*", 0}, {"fe", "name$", 0},
    // sources
    {"sine", "freq amp", 1}, {"blsquare", "freq amp width", 1}, {"blsaw", "freq amp", 1},
    {"bltriangle", "freq amp", 1}, {"osc", "freq amp phase* table$", 1},
    {"oscmorph4", "freq amp wtpos phase* table1$ table2$ table3$ table4$", 1},
    {"fm", "freq amp car mod index", 1}, {"phasor", "freq phase*", 1},
    {"pluck", "trigger freq amp lowest*", 1},
    {"voc", "freq pos diameter tenseness nasality", 1},
    {"noise", "amp", 1}, {"pinknoise", "amp", 1}, {"brown", "", 1},
    {"jitter", "amp cpsMin cpsMax", 1}, {"randh", "min max freq", 1}, {"randi", "min max freq", 1},
    {"metro", "freq", 1}, {"dmetro", "time", 1},
    {"line", "trigger a dur b", 1}, {"expon", "trigger a dur b", 1},
    {"tenv", "trigger atk hold rel", 1}, {"tenvx", "trigger atk hold rel", 1},
    {"adsr", "gate atk dec sus rel", 1}, {"port", "in htime", 1},
    {"count", "trigger count mode", 1}, {"incr", "trigger step min max val*", 1},
    // effects and filters
    {"tone", "in freq", 1}, {"atone", "in freq", 1}, {"butlp", "in freq", 1},
    {"buthp", "in freq", 1}, {"moogladder", "in freq res", 1},
    {"wpkorg35", "in cutoff res saturation", 1}, {"lpf18", "in cutoff res dist", 1},
    {"reson", "in freq bw", 1}, {"mode", "in freq q", 1}, {"streson", "in freq feedback", 1},
    {"dcblock", "in", 1}, {"autowah", "in level wah mix", 1},
    {"pshift", "in shift window xfade", 1}, {"dist", "in pregain postgain shape1 shape2", 1},
    {"clip", "in limit", 1}, {"bitcrush", "in bitdepth srate", 1}, {"rms", "in", 1},
    {"delay", "in feedback time*", 1}, {"vdelay", "in feedback del maxdel*", 1},
    {"smoothdelay", "in feedback del maxdel* interp*", 1}, {"jcrev", "in", 1},
    {"comb", "in revtime looptime*", 1}, {"allpass", "in revtime looptime*", 1},
    // panning and stereo
    {"pan", "in pan", 2}, {"panst", "left right pan", 2}, {"revsc", "left right feedback cutoff", 2},
};

// The entry of `name`, or null. Any thread.
const WordSpec* findWord(std::string_view name) noexcept;

// The function that runs `name`, or null. Any thread.
WordFunction wordFunction(std::string_view name) noexcept;

// The inputs of `spec`, one view per input (suffixes kept). Any thread.
std::vector<std::string_view> wordInputs(const WordSpec& spec);

// How a basic word compiles (see `Compiled`): a step with its frame function, a stack word
// that only moves values, a register or table word (with a second function for a constant
// index, whose place is bound when compiling), the call of a function, or a word whose work
// is done at initialisation.
enum class FormKind { step, dup, swap, drop, rot, readRegister, writeRegister, readTable, writeTable, function, initOnly };
struct WordForm {
    FormKind kind = FormKind::step;
    OpFunction run = nullptr;
    OpFunction runFixed = nullptr;
    BlockFunction runBlock = nullptr;      // a step's, or a fixed-index write's, over a block
};

// The form of basic word `name`, or null for a module word (whose step its call holds). Any thread.
const WordForm* wordForm(std::string_view name) noexcept;

// The functions of the basic words and of the module words, by name. Any thread.
std::span<const std::pair<std::string_view, WordFunction>> basicWordFunctions() noexcept;
std::span<const std::pair<std::string_view, WordFunction>> moduleWordFunctions() noexcept;

} // namespace platform::sporth
