/*
 * Implements the arithmetic, stack, register, table and function words in two parallel ways. The
 * word functions pop operands from the stack and push results; the steps and block loops read and
 * write through the pointers of an Op instead. Small functors such as Add hold the formulas for
 * both, so a change to one reaches every route. Table and function names are looked up in the init
 * pass and the result is kept in the call's state for later frames. Two tables at the end map the
 * names to the word functions and to their compiled forms, and must agree on the names.
 */
#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/sporth/SporthWordKit.hpp"
#include "platform/sporth/SporthWords.hpp"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// The arithmetic, stack, register, table and function words.
namespace platform::sporth {
namespace {

// The arithmetic of the words, shared by the calls and their compiled steps.
struct Add { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a + b; } };
// The operands arrive in the order they were pushed, so 10 and then 4 give 6.
struct Subtract { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a - b; } };
struct Multiply { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a * b; } };
// A zero divisor, of either sign, gives 0 instead of an infinity or NaN that would spread through
// later words.
struct Divide { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return b != 0.0f ? a / b : 0.0f; } };
// With a NaN on either side the comparison is false and b is returned; Minimum behaves the same
// way.
struct Maximum { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a > b ? a : b; } };
struct Minimum { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a < b ? a : b; } };
struct Equal { SPFLOAT operator()(SPFLOAT a, SPFLOAT b) const noexcept { return a == b ? 1.0f : 0.0f; } };
struct Abs { SPFLOAT operator()(SPFLOAT x) const noexcept { return std::fabs(x); } };
struct Floor { SPFLOAT operator()(SPFLOAT x) const noexcept { return std::floor(x); } };
// Truncation goes towards zero, so the result keeps the sign of x: -1.25 gives -0.25.
struct Frac { SPFLOAT operator()(SPFLOAT x) const noexcept { return x - std::trunc(x); } };
// Zero, negative and NaN inputs give 0, which keeps infinities and NaN out of the signal.
struct Log { SPFLOAT operator()(SPFLOAT x) const noexcept { return x > 0.0f ? std::log(x) : 0.0f; } };
struct Log10 { SPFLOAT operator()(SPFLOAT x) const noexcept { return x > 0.0f ? std::log10(x) : 0.0f; } };
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
struct Round { SPFLOAT operator()(SPFLOAT x) const noexcept { return std::round(x); } };
// Note 69 gives 440 Hz, and twelve notes more double it: 81 gives 880 Hz.
struct Mtof { SPFLOAT operator()(SPFLOAT note) const noexcept { return 440.0f * std::exp2((note - 69.0f) / 12.0f); } };
struct Bpm2rate { SPFLOAT operator()(SPFLOAT bpm) const noexcept { return bpm / 60.0f; } };
// A gate of exactly 0 picks a and other values pick b. Both are already computed by then, so this
// selects a value and skips no work.
struct Branch {
    SPFLOAT operator()(SPFLOAT gate, SPFLOAT a, SPFLOAT b) const noexcept { return gate == 0.0f ? a : b; }
};
// Maps -1...1 onto min...max without clamping: with 200 and 400, an input of 0 gives 300 and an
// input of 2 gives 500.
struct Biscale {
    SPFLOAT operator()(SPFLOAT in, SPFLOAT min, SPFLOAT max) const noexcept {
        return min + (max - min) * 0.5f * (in + 1.0f);
    }
};

// The word function of a one-operand functor; F has no state, so a fresh one per call costs
// nothing.
template <class F>
int unary(plumber_data& pd, Call&) {
    push(pd, F{}(pop(pd)));
    return PLUMBER_OK;
}

// The top of the stack is the second operand, so b has to be popped before a. Swapping the pops
// would turn "10 4 -" into -6.
template <class F>
int binary(plumber_data& pd, Call&) {
    const SPFLOAT b = pop(pd);
    const SPFLOAT a = pop(pd);
    push(pd, F{}(a, b));
    return PLUMBER_OK;
}

// Pops in reverse of the push order, so a "branch" gets its gate from the deepest of the three
// values.
template <class F>
int ternary(plumber_data& pd, Call&) {
    const SPFLOAT c = pop(pd);
    const SPFLOAT b = pop(pd);
    const SPFLOAT a = pop(pd);
    push(pd, F{}(a, b, c));
    return PLUMBER_OK;
}

// The result is complete before it is stored, so the output may lie where the input does.
template <class F>
void unaryStep(Op& op) noexcept {
    *op.out[0] = F{}(*op.in[0]);
}
template <class F>
void binaryStep(Op& op) noexcept {
    *op.out[0] = F{}(*op.in[0], *op.in[1]);
}
// The inputs are indexed in push order, matching the a, b, c that the ternary word function
// rebuilds from its pops.
template <class F>
void ternaryStep(Op& op) noexcept {
    *op.out[0] = F{}(*op.in[0], *op.in[1], *op.in[2]);
}

// The frames of a word over its inputs, bit k of `Varying` set for an input of each frame
// (the others hold all block): with the strides known the loop runs on whole vectors.
template <class F, unsigned Varying, std::size_t... K>
void elementLoop(const SPFLOAT* const* in, SPFLOAT* __restrict out, std::uint32_t frames,
                 std::index_sequence<K...>) noexcept {
    // The __restrict qualifiers promise that out does not overlap an input. A block whose output
    // reused an input's memory would break that promise and could give wrong samples.
    const SPFLOAT* __restrict at[] = {in[K]...};
    // Runs of eight frames, a count the compiler vectorises without a tail of its own.
    constexpr std::uint32_t kRun = 8;
    // Shared by both loops, so the second finishes what the first leaves: 20 frames are two runs
    // of eight and four single frames.
    std::uint32_t f = 0;
    for (; f + kRun <= frames; f += kRun)
        for (std::uint32_t j = 0; j < kRun; ++j) out[f + j] = F{}(at[K][((Varying >> K) & 1u) ? f + j : 0]...);
    for (; f < frames; ++f) out[f] = F{}(at[K][((Varying >> K) & 1u) ? f : 0]...);
}

// Turns the strides, known at run time, into the compile-time mask elementLoop needs. One loop is
// instantiated per mask and the fold runs the one that matches, so a two-input word with a held
// second input uses mask 1.
template <class F, std::size_t N, unsigned... Masks>
void elementBlockOf(Op& op, std::uint32_t frames, std::integer_sequence<unsigned, Masks...>) noexcept {
    // Any stride other than 0 counts as one element per frame, because that is how elementLoop
    // advances.
    unsigned varying = 0;
    for (std::size_t k = 0; k < N; ++k)
        if (op.stride[k] != 0) varying |= 1u << k;
    const SPFLOAT* in[N];
    for (std::size_t k = 0; k < N; ++k) in[k] = op.in[k];
    SPFLOAT* const out = op.out[0];
    ((varying == Masks ? elementLoop<F, Masks>(in, out, frames, std::make_index_sequence<N>{}) : void()), ...);
}

// Lists the masks from 0 to 2^N - 1, so no combination of held and varying inputs lacks a loop:
// two for one input, four for two, eight for three.
template <class F, std::size_t N>
void elementBlock(Op& op, std::uint32_t frames) noexcept {
    elementBlockOf<F, N>(op, frames, std::make_integer_sequence<unsigned, 1u << N>{});
}

template <class F>
void unaryBlock(Op& op, std::uint32_t frames) noexcept {
    elementBlock<F, 1>(op, frames);
}
template <class F>
void binaryBlock(Op& op, std::uint32_t frames) noexcept {
    elementBlock<F, 2>(op, frames);
}
template <class F>
void ternaryBlock(Op& op, std::uint32_t frames) noexcept {
    elementBlock<F, 3>(op, frames);
}

// Pushing b first leaves a on top.
int swapWord(plumber_data& pd, Call&) {
    const SPFLOAT b = pop(pd);
    const SPFLOAT a = pop(pd);
    push(pd, b);
    push(pd, a);
    return PLUMBER_OK;
}

int dup(plumber_data& pd, Call&) {
    const SPFLOAT a = pop(pd);
    push(pd, a);
    push(pd, a);
    return PLUMBER_OK;
}

int drop(plumber_data& pd, Call&) {
    pop(pd);
    return PLUMBER_OK;
}

// Brings the third value to the top: 1 2 3 becomes 2 3 1.
int rot(plumber_data& pd, Call&) {
    const SPFLOAT c = pop(pd);
    const SPFLOAT b = pop(pd);
    const SPFLOAT a = pop(pd);
    push(pd, b);
    push(pd, c);
    push(pd, a);
    return PLUMBER_OK;
}

// The range is tested on the float, before the cast, since converting an out-of-range float to int
// is undefined. NaN fails the test, -0.5 is refused, and 0.9 means register 0.
inline bool validRegister(SPFLOAT index) noexcept { return index >= 0.0f && index < SPORTH_REGISTER_COUNT; }

// An invalid index reads as 0.
inline SPFLOAT registerValue(const plumber_data& pd, SPFLOAT index) noexcept {
    return validRegister(index) ? pd.p[static_cast<int>(index)] : 0.0f;
}

// A write to an invalid index is dropped and leaves no mark.
inline void setRegister(plumber_data& pd, SPFLOAT index, SPFLOAT value) noexcept {
    if (!validRegister(index)) return;
    const int i = static_cast<int>(index);
    pd.p[i] = value;
    // Records the register as written, one bit per register, so the register count must not exceed
    // the bits of the mask.
    pd.writtenRegisters |= 1u << i;
}

int readRegister(plumber_data& pd, Call&) {
    const SPFLOAT index = pop(pd);
    push(pd, registerValue(pd, index));
    return PLUMBER_OK;
}

// The index is on top of the value: "0.5 3 pset" stores 0.5 in register 3.
int writeRegister(plumber_data& pd, Call&) {
    const SPFLOAT index = pop(pd);
    const SPFLOAT value = pop(pd);
    setRegister(pd, index, value);
    return PLUMBER_OK;
}

void readRegisterStep(Op& op) noexcept { *op.out[0] = registerValue(*op.pd, *op.in[0]); }
// There is no range check here, so op.index must be a valid register before the step runs.
void readFixedRegisterStep(Op& op) noexcept { *op.out[0] = op.pd->p[op.index]; }
// Inputs stand in push order, so the value is in[0] and the index in[1].
void writeRegisterStep(Op& op) noexcept { setRegister(*op.pd, *op.in[1], *op.in[0]); }
void writeFixedRegisterStep(Op& op) noexcept {
    op.pd->p[op.index] = *op.in[0];
    op.pd->writtenRegisters |= 1u << op.index;
}
// Over a block the register keeps what the last frame wrote (nothing reads it before).
void writeFixedRegisterBlock(Op& op, std::uint32_t frames) noexcept {
    // Needs at least one frame, since frames - 1 is unsigned. A held input has stride 0 and yields
    // its single value; 64 varying frames read element 63.
    op.pd->p[op.index] = op.in[0][(frames - 1) * op.stride[0]];
    op.pd->writtenRegisters |= 1u << op.index;
}

// The table a table word names, resolved at initialisation. Control thread.
int resolveTable(plumber_data& pd, Call& call, const char* name) {
    // A null name takes the same failure path as an unknown one. On failure call.state is left as
    // it was.
    sp_ftbl* table = name != nullptr ? findTable(pd, name) : nullptr;
    if (table == nullptr) return failCall(pd, call, "no table named \"" + std::string(name ? name : "") + "\"");
    call.state = table;
    return PLUMBER_OK;
}

// Needs a state set by resolveTable. The negated comparisons turn NaN away along with negative and
// too large indices, all before the cast. The index is truncated without interpolation: 3.7 means
// slot 3.
inline SPFLOAT* tableSlot(Call& call, SPFLOAT index) noexcept {
    auto* table = static_cast<sp_ftbl*>(call.state);
    if (!(index >= 0.0f) || !(index < static_cast<SPFLOAT>(table->size))) return nullptr;
    return &table->tbl[static_cast<std::size_t>(index)];
}

// Both operands are popped before the mode is looked at, which keeps the stack in step in every
// pass. The init pass resolves the table and then reads it like any other frame.
int tget(plumber_data& pd, Call& call) {
    const char* name = sporth_stack_pop_string(&pd.sporth);
    const SPFLOAT index = pop(pd);
    if (pd.mode == PLUMBER_INIT && resolveTable(pd, call, name) != PLUMBER_OK) return PLUMBER_NOTOK;
    const SPFLOAT* slot = tableSlot(call, index);
    push(pd, slot != nullptr ? *slot : 0.0f);
    return PLUMBER_OK;
}

// A table step's state is its table; a fixed-index step's, the slot.
void tableReadStep(Op& op) noexcept {
    auto* table = static_cast<sp_ftbl*>(op.state);
    const SPFLOAT index = *op.in[0];
    *op.out[0] = index >= 0.0f && index < static_cast<SPFLOAT>(table->size) ? table->tbl[static_cast<std::size_t>(index)]
                                                                            : 0.0f;
}
// No bounds check is left here: the slot was chosen beforehand, so the table's storage must stay
// where it is while this step is in use.
void tableReadSlotStep(Op& op) noexcept { *op.out[0] = *static_cast<const SPFLOAT*>(op.state); }
void tableWriteStep(Op& op) noexcept {
    auto* table = static_cast<sp_ftbl*>(op.state);
    const SPFLOAT index = *op.in[1];
    // An index outside the table, or NaN, writes nothing.
    if (index >= 0.0f && index < static_cast<SPFLOAT>(table->size)) table->tbl[static_cast<std::size_t>(index)] = *op.in[0];
}
void tableWriteSlotStep(Op& op) noexcept { *static_cast<SPFLOAT*>(op.state) = *op.in[0]; }
// Stores just the last frame's value, the one that would remain after writing frame by frame.
// Needs at least one frame.
void tableWriteSlotBlock(Op& op, std::uint32_t frames) noexcept {
    *static_cast<SPFLOAT*>(op.state) = op.in[0][(frames - 1) * op.stride[0]];
}

// Takes value, index and name in push order. The init pass already writes the value once, and a
// bad index is silently ignored.
int tset(plumber_data& pd, Call& call) {
    const char* name = sporth_stack_pop_string(&pd.sporth);
    const SPFLOAT index = pop(pd);
    const SPFLOAT value = pop(pd);
    if (pd.mode == PLUMBER_INIT && resolveTable(pd, call, name) != PLUMBER_OK) return PLUMBER_NOTOK;
    if (SPFLOAT* slot = tableSlot(call, index)) *slot = value;
    return PLUMBER_OK;
}

// The numbers of a blank-separated list; false when an entry is not a finite number.
bool parseNumbers(std::string_view text, std::vector<float>& numbers) {
    // Blanks are skipped but not required: "1-2" reads as 1 and -2. A comma or a leading plus sign
    // fails, because from_chars takes neither. An empty text succeeds with no numbers, and a
    // failure may leave earlier entries in the vector.
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
            ++i;
            continue;
        }
        float value = 0.0f;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        // from_chars accepts "inf" and "nan", so finiteness needs its own test.
        if (error != std::errc() || !std::isfinite(value)) return false;
        numbers.push_back(value);
        // A successful parse consumes at least one character, so the loop makes progress.
        i = static_cast<std::size_t>(end - text.data());
    }
    return true;
}

// The upper limit, 16777216, is where a float stops telling neighbouring integers apart. NaN fails
// both comparisons.
inline bool validSize(SPFLOAT size) noexcept { return size >= 1.0f && size <= static_cast<SPFLOAT>(1 << 24); }

// The table is built in the init pass alone; other passes pop the two strings to keep the stack
// balanced and leave. The table gets one slot per number.
int genVals(plumber_data& pd, Call& call) {
    const char* values = sporth_stack_pop_string(&pd.sporth);
    const char* name = sporth_stack_pop_string(&pd.sporth);
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    std::vector<float> numbers;
    if (name == nullptr || values == nullptr || !parseNumbers(values, numbers))
        return failCall(pd, call, "needs a name and a list of numbers");
    // An empty list still makes a table of one slot, whose content is left as makeTable made it.
    sp_ftbl* table = makeTable(pd, name, numbers.empty() ? 1 : numbers.size());
    if (table == nullptr) return failCall(pd, call, "cannot make the table");
    for (std::size_t i = 0; i < numbers.size(); ++i) table->tbl[i] = numbers[i];
    return PLUMBER_OK;
}

// Takes name, size and points in push order, so the size is popped between the two strings.
int genLine(plumber_data& pd, Call& call) {
    const char* points = sporth_stack_pop_string(&pd.sporth);
    const SPFLOAT size = pop(pd);
    const char* name = sporth_stack_pop_string(&pd.sporth);
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    std::vector<float> numbers;
    if (name == nullptr || points == nullptr || !parseNumbers(points, numbers) || numbers.size() % 2 != 0 ||
        !validSize(size))
        return failCall(pd, call, "needs a name, a size and index-value pairs");
    sp_ftbl* table = makeTable(pd, name, static_cast<std::size_t>(size));
    if (table == nullptr) return failCall(pd, call, "cannot make the table");
    // Without pairs the new table is left as made; the loop below reads numbers[1] and needs at
    // least one pair.
    if (numbers.empty()) return PLUMBER_OK;
    // Straight segments between the pairs; the first value before the first pair and the
    // last after the last.
    for (std::size_t i = 0; i < table->size; ++i) {
        const auto x = static_cast<float>(i);
        float y = numbers[1];
        // For the points "0 0 4 1", slot 2 gets 0.5 and slot 6, past the last pair, gets 1. A
        // single pair has no segment, so its value fills the table.
        for (std::size_t k = 0; k + 2 < numbers.size(); k += 2) {
            const float x0 = numbers[k], y0 = numbers[k + 1], x1 = numbers[k + 2], y1 = numbers[k + 3];
            if (x >= x0 && x <= x1) {
                // Two pairs at the same index would divide by zero, so the second value is taken.
                y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
                break;
            }
            // Remembers the value of the last point passed. The search goes on because a later
            // segment may still contain x, which relies on ascending indices.
            if (x > x1) y = y1;
        }
        table->tbl[i] = y;
    }
    return PLUMBER_OK;
}

int genSine(plumber_data& pd, Call& call) {
    const SPFLOAT size = pop(pd);
    const char* name = sporth_stack_pop_string(&pd.sporth);
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    if (name == nullptr || !validSize(size)) return failCall(pd, call, "needs a name and a size");
    sp_ftbl* table = makeTable(pd, name, static_cast<std::size_t>(size));
    if (table == nullptr) return failCall(pd, call, "cannot make the table");
    // One cycle that does not repeat its first value, so it can be read in a loop: size 4 gives 0,
    // 1, 0, -1.
    for (std::size_t i = 0; i < table->size; ++i)
        table->tbl[i] = static_cast<SPFLOAT>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                      static_cast<double>(table->size)));
    return PLUMBER_OK;
}

// Gives the user function a final call in destroy mode to let go of its user data. The call must
// come before the delete because it receives the address of a field of use.
void releaseFunctionUse(plumber_data& pd, Call& call) {
    auto* use = static_cast<FunctionUse*>(call.state);
    pd.mode = PLUMBER_DESTROY;
    use->func(&pd, &pd.sporth, &use->userData);
    delete use;
}

// In the compute pass the work goes to callFunctionFrame, while the init pass looks the function
// up and gives this call its own FunctionUse. The user data pointer is copied into it, so two
// calls of one function can each keep their own.
int functionCall(plumber_data& pd, Call& call) {
    const char* name = sporth_stack_pop_string(&pd.sporth);
    if (pd.mode == PLUMBER_COMPUTE) {
        callFunctionFrame(pd, call);
        return PLUMBER_OK;
    }
    if (pd.mode != PLUMBER_INIT) return PLUMBER_OK;
    auto it = name != nullptr ? pd.functions.find(std::string_view(name)) : pd.functions.end();
    if (it == pd.functions.end())
        return failCall(pd, call, "no function named \"" + std::string(name ? name : "") + "\"");
    auto* use = new (std::nothrow) FunctionUse{it->second.func, it->second.userData};
    if (use == nullptr) return failCall(pd, call, "out of memory");
    // State and release are set before the function runs, so a use whose init fails already has
    // its cleanup attached.
    call.state = use;
    call.release = &releaseFunctionUse;
    // The bound fields of pd are where a function can leave its frame and block routines during
    // init. They are cleared first so that nothing from an earlier call is mistaken for this
    // one's.
    pd.boundFrame = nullptr;
    pd.boundFrameContext = nullptr;
    pd.boundBlock = nullptr;
    pd.boundBlockContext = nullptr;
    const int status = use->func(&pd, &pd.sporth, &use->userData);
    // Each value is moved into this use and its field reset in one go. This comes before the
    // status check, so a refusing function leaves nothing behind.
    use->frame = std::exchange(pd.boundFrame, nullptr);
    use->frameContext = std::exchange(pd.boundFrameContext, nullptr);
    use->block = std::exchange(pd.boundBlock, nullptr);
    use->blockContext = std::exchange(pd.boundBlockContext, nullptr);
    use->takes = std::exchange(pd.boundBlockTakes, 0);
    use->leaves = std::exchange(pd.boundBlockLeaves, 0);
    if (status != PLUMBER_OK)
        return failCall(pd, call, "the function \"" + std::string(name) + "\" refuses its arguments");
    return PLUMBER_OK;
}

// "+" and "add", like "*" and "mul", are two names for the same function.
constexpr std::pair<std::string_view, WordFunction> kBasicWords[] = {
    {"+", &binary<Add>}, {"-", &binary<Subtract>}, {"*", &binary<Multiply>}, {"/", &binary<Divide>},
    {"add", &binary<Add>}, {"mul", &binary<Multiply>}, {"max", &binary<Maximum>}, {"min", &binary<Minimum>},
    {"eq", &binary<Equal>}, {"swap", &swapWord}, {"dup", &dup}, {"drop", &drop}, {"rot", &rot},
    {"abs", &unary<Abs>}, {"floor", &unary<Floor>}, {"frac", &unary<Frac>}, {"log", &unary<Log>},
    {"log10", &unary<Log10>}, {"round", &unary<Round>}, {"mtof", &unary<Mtof>}, {"bpm2rate", &unary<Bpm2rate>},
    {"branch", &ternary<Branch>}, {"biscale", &ternary<Biscale>}, {"p", &readRegister}, {"pset", &writeRegister},
    {"tget", &tget}, {"tset", &tset}, {"gen_vals", &genVals}, {"gen_line", &genLine}, {"gen_sine", &genSine},
    {"fe", &functionCall},
};

// After the kind come the step, the step for a fixed index or slot, and the block loop; a missing
// one is null. The stack words carry a kind alone, as they move values without computing any.
constexpr std::pair<std::string_view, WordForm> kBasicForms[] = {
    {"+", {FormKind::step, &binaryStep<Add>, nullptr, &binaryBlock<Add>}}, {"-", {FormKind::step, &binaryStep<Subtract>, nullptr, &binaryBlock<Subtract>}},
    {"*", {FormKind::step, &binaryStep<Multiply>, nullptr, &binaryBlock<Multiply>}}, {"/", {FormKind::step, &binaryStep<Divide>, nullptr, &binaryBlock<Divide>}},
    {"add", {FormKind::step, &binaryStep<Add>, nullptr, &binaryBlock<Add>}}, {"mul", {FormKind::step, &binaryStep<Multiply>, nullptr, &binaryBlock<Multiply>}},
    {"max", {FormKind::step, &binaryStep<Maximum>, nullptr, &binaryBlock<Maximum>}}, {"min", {FormKind::step, &binaryStep<Minimum>, nullptr, &binaryBlock<Minimum>}},
    {"eq", {FormKind::step, &binaryStep<Equal>, nullptr, &binaryBlock<Equal>}}, {"swap", {FormKind::swap}}, {"dup", {FormKind::dup}},
    {"drop", {FormKind::drop}}, {"rot", {FormKind::rot}}, {"abs", {FormKind::step, &unaryStep<Abs>, nullptr, &unaryBlock<Abs>}},
    {"floor", {FormKind::step, &unaryStep<Floor>, nullptr, &unaryBlock<Floor>}}, {"frac", {FormKind::step, &unaryStep<Frac>, nullptr, &unaryBlock<Frac>}},
    {"log", {FormKind::step, &unaryStep<Log>, nullptr, &unaryBlock<Log>}}, {"log10", {FormKind::step, &unaryStep<Log10>, nullptr, &unaryBlock<Log10>}},
    {"round", {FormKind::step, &unaryStep<Round>, nullptr, &unaryBlock<Round>}}, {"mtof", {FormKind::step, &unaryStep<Mtof>, nullptr, &unaryBlock<Mtof>}},
    {"bpm2rate", {FormKind::step, &unaryStep<Bpm2rate>, nullptr, &unaryBlock<Bpm2rate>}}, {"branch", {FormKind::step, &ternaryStep<Branch>, nullptr, &ternaryBlock<Branch>}},
    {"biscale", {FormKind::step, &ternaryStep<Biscale>, nullptr, &ternaryBlock<Biscale>}},
    {"p", {FormKind::readRegister, &readRegisterStep, &readFixedRegisterStep}},
    {"pset", {FormKind::writeRegister, &writeRegisterStep, &writeFixedRegisterStep, &writeFixedRegisterBlock}},
    {"tget", {FormKind::readTable, &tableReadStep, &tableReadSlotStep}},
    {"tset", {FormKind::writeTable, &tableWriteStep, &tableWriteSlotStep, &tableWriteSlotBlock}},
    {"gen_vals", {FormKind::initOnly}}, {"gen_line", {FormKind::initOnly}}, {"gen_sine", {FormKind::initOnly}},
    {"fe", {FormKind::function}},
};

} // namespace

std::span<const std::pair<std::string_view, WordFunction>> basicWordFunctions() noexcept { return kBasicWords; }

// A linear search that gives null for a name without a form. The pointer leads into a constant
// table and stays valid for the whole program.
const WordForm* wordForm(std::string_view name) noexcept {
    for (const auto& [word, form] : kBasicForms)
        if (word == name) return &form;
    return nullptr;
}


} // namespace platform::sporth
