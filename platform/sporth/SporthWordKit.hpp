#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/sporth/SporthProgram.hpp"

#include <cstddef>
#include <new>
#include <type_traits>

// Helpers the word functions share: popping a word's inputs, pushing its outputs and the
// shape of a word over one module (state made at initialisation, one step per frame).
namespace platform::sporth {

inline SPFLOAT pop(plumber_data& pd) noexcept { return sporth_stack_pop_float(&pd.sporth); }
inline void push(plumber_data& pd, SPFLOAT value) noexcept { sporth_stack_push_float(&pd.sporth, value); }

// Pops `N` numbers into `a`, the deepest first. Render thread.
template <std::size_t N>
inline void popInputs(plumber_data& pd, SPFLOAT (&a)[N]) noexcept {
    for (std::size_t i = N; i-- > 0;) a[i] = pop(pd);
}

template <class State>
void deleteState(plumber_data&, Call& call) {
    delete static_cast<State*>(call.state);
}

// A new value-initialised `State` owned by `call`; null without memory. Control thread.
template <class State>
State* makeState(Call& call) {
    auto* state = new (std::nothrow) State();
    call.state = state;
    call.release = state != nullptr ? &deleteState<State> : nullptr;
    return state;
}

template <class State>
inline State& stateOf(Call& call) noexcept {
    return *static_cast<State*>(call.state);
}

// The compiled frame of a word over `Module`: `Step` (a lambda without captures) on the
// inputs at their places, its outputs to theirs. Render thread.
template <class Module, std::size_t In, std::size_t Out, class Step>
void moduleStep(Op& op) noexcept {
    SPFLOAT a[In > 0 ? In : 1] = {};
    for (std::size_t k = 0; k < In; ++k) a[k] = *op.in[k];
    SPFLOAT out[Out] = {};
    Step{}(op.sp, static_cast<Module*>(op.state), static_cast<const SPFLOAT*>(a), static_cast<SPFLOAT*>(out));
    for (std::size_t i = 0; i < Out; ++i) *op.out[i] = out[i];
}

// An input of a block step, read where it lies. A step takes its inputs' places and strides
// into locals first: read from the step each frame they would be read again after every
// store of an output, which may alias the step's bytes for all the compiler knows.
struct BlockInput {
    const SPFLOAT* at;
    std::uint32_t stride;
    SPFLOAT operator[](std::uint32_t frame) const noexcept { return at[frame * stride]; }
    bool holds() const noexcept { return stride == 0; } // one value for the whole block
};
inline BlockInput blockInput(const Op& op, std::size_t k) noexcept { return {op.in[k], op.stride[k]}; }

// Modules a block runs on a copy of, written back at its end: small, holding no pointer into
// themselves, and stepped inline, so that their state stays in registers from frame to frame
// instead of each frame's step waiting on the stores of the one before.
template <class Module>
inline constexpr bool kRunsOnCopy = false;

// A block's view of a module: the module itself, or a copy of it that is written back when
// the block ends. Render thread.
template <class Module>
class BlockModule {
public:
    explicit BlockModule(void* state) noexcept : module_(static_cast<Module*>(state)) {
        if constexpr (kRunsOnCopy<Module>) copy_ = *module_;
    }
    ~BlockModule() {
        if constexpr (kRunsOnCopy<Module>) *module_ = copy_;
    }
    BlockModule(const BlockModule&) = delete;
    BlockModule& operator=(const BlockModule&) = delete;
    Module* get() noexcept {
        if constexpr (kRunsOnCopy<Module>) return &copy_;
        else return module_;
    }

private:
    Module* module_;
    [[no_unique_address]] std::conditional_t<kRunsOnCopy<Module>, Module, std::byte> copy_{};
};

// The same over `frames` frames of a block. Render thread.
template <class Module, std::size_t In, std::size_t Out, class Step>
void moduleBlock(Op& op, std::uint32_t frames) noexcept {
    BlockModule<Module> held(op.state);
    Module* const module = held.get();
    // Inputs that hold all block are read once; only those of each frame are stored anew, so
    // that the step's reads of the others never wait on a store just made.
    SPFLOAT a[In > 0 ? In : 1] = {};
    const SPFLOAT* varying[In > 0 ? In : 1] = {};
    std::size_t slot[In > 0 ? In : 1] = {};
    std::size_t count = 0;
    for (std::size_t k = 0; k < In; ++k) {
        a[k] = op.in[k][0];
        if (op.stride[k] != 0) {
            varying[count] = op.in[k];
            slot[count++] = k;
        }
    }
    SPFLOAT* outputs[Out];
    for (std::size_t i = 0; i < Out; ++i) outputs[i] = op.out[i];
    sp_data* const sp = op.sp;
    if (count == 0) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            SPFLOAT out[Out] = {};
            Step{}(sp, module, static_cast<const SPFLOAT*>(a), static_cast<SPFLOAT*>(out));
            for (std::size_t i = 0; i < Out; ++i) outputs[i][f] = out[i];
        }
        return;
    }
    if (count == 1 && slot[0] == 0) {
        // Only the first input (a signal or a trigger) changes: with its slot known the inputs
        // stay in registers.
        const SPFLOAT* const first = varying[0];
        for (std::uint32_t f = 0; f < frames; ++f) {
            a[0] = first[f];
            SPFLOAT out[Out] = {};
            Step{}(sp, module, static_cast<const SPFLOAT*>(a), static_cast<SPFLOAT*>(out));
            for (std::size_t i = 0; i < Out; ++i) outputs[i][f] = out[i];
        }
        return;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::size_t j = 0; j < count; ++j) a[slot[j]] = varying[j][f];
        SPFLOAT out[Out] = {};
        Step{}(sp, module, static_cast<const SPFLOAT*>(a), static_cast<SPFLOAT*>(out));
        for (std::size_t i = 0; i < Out; ++i) outputs[i][f] = out[i];
    }
}

// The blocks of `op` and of its partner, two modules of the same word, frame by frame
// together. Render thread.
template <class Module, std::size_t In, std::size_t Out, class Step>
void moduleBlockPair(Op& op, std::uint32_t frames) noexcept {
    constexpr std::size_t kIn = In > 0 ? In : 1;
    Op& other = *op.partner;
    BlockModule<Module> heldFirst(op.state), heldSecond(other.state);
    Module* const first = heldFirst.get();
    Module* const second = heldSecond.get();
    // As in `moduleBlock`, only the inputs of each frame are stored anew.
    SPFLOAT a[kIn] = {}, b[kIn] = {};
    const SPFLOAT* varyingFirst[kIn] = {};
    const SPFLOAT* varyingSecond[kIn] = {};
    std::size_t slotFirst[kIn] = {}, slotSecond[kIn] = {};
    std::size_t countFirst = 0, countSecond = 0;
    for (std::size_t k = 0; k < In; ++k) {
        a[k] = op.in[k][0];
        b[k] = other.in[k][0];
        if (op.stride[k] != 0) {
            varyingFirst[countFirst] = op.in[k];
            slotFirst[countFirst++] = k;
        }
        if (other.stride[k] != 0) {
            varyingSecond[countSecond] = other.in[k];
            slotSecond[countSecond++] = k;
        }
    }
    SPFLOAT* outFirst[Out];
    SPFLOAT* outSecond[Out];
    for (std::size_t i = 0; i < Out; ++i) {
        outFirst[i] = op.out[i];
        outSecond[i] = other.out[i];
    }
    sp_data* const sp = op.sp;
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::size_t j = 0; j < countFirst; ++j) a[slotFirst[j]] = varyingFirst[j][f];
        for (std::size_t j = 0; j < countSecond; ++j) b[slotSecond[j]] = varyingSecond[j][f];
        SPFLOAT x[Out] = {}, y[Out] = {};
        Step{}(sp, first, static_cast<const SPFLOAT*>(a), static_cast<SPFLOAT*>(x));
        Step{}(sp, second, static_cast<const SPFLOAT*>(b), static_cast<SPFLOAT*>(y));
        for (std::size_t i = 0; i < Out; ++i) {
            outFirst[i][f] = x[i];
            outSecond[i][f] = y[i];
        }
    }
}

// A word over the module `Module` with `In` number inputs and `Out` outputs. At
// initialisation `init(sp, module, inputs)` readies a new module (inputs marked for
// initialisation read there) and the word leaves zeros; each frame
// `step(sp, module, inputs, outputs)` runs one sample. `step` captures nothing: the
// compiled program runs it as well.
template <class Module, std::size_t In, std::size_t Out, class Init, class Step>
inline int moduleWord(plumber_data& pd, Call& call, Init init, Step step) noexcept {
    static_assert(std::is_empty_v<Step>, "a step captures nothing");
    SPFLOAT a[In > 0 ? In : 1] = {};
    if constexpr (In > 0) popInputs(pd, reinterpret_cast<SPFLOAT(&)[In]>(a));
    if (pd.mode == PLUMBER_COMPUTE) {
        SPFLOAT out[Out] = {};
        step(pd.sp, &stateOf<Module>(call), a, out);
        for (std::size_t i = 0; i < Out; ++i) push(pd, out[i]);
        return PLUMBER_OK;
    }
    if (pd.mode == PLUMBER_INIT) {
        Module* module = makeState<Module>(call);
        if (module == nullptr) return failCall(pd, call, "out of memory");
        if (init(pd.sp, module, a) != SP_OK) return failCall(pd, call, "the module does not initialise");
        call.compute = &moduleStep<Module, In, Out, Step>;
        call.computeBlock = &moduleBlock<Module, In, Out, Step>;
        call.computePairBlock = &moduleBlockPair<Module, In, Out, Step>;
        for (std::size_t i = 0; i < Out; ++i) push(pd, 0.0f);
    }
    return PLUMBER_OK;
}

} // namespace platform::sporth
