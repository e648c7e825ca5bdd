#pragma once

#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/sporth/sporth.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A parsed program: one call per token, run in order every frame. Constants are calls
// that push their value; words are calls of their function, resolved when the text was
// parsed, with the state the word made at initialisation.
namespace platform::sporth {

struct Call;
struct Op;

// Runs one call in the plumber's current mode; PLUMBER_OK or PLUMBER_NOTOK.
using WordFunction = int (*)(plumber_data& pd, Call& call);

// Runs one frame of a compiled step. Render thread.
using OpFunction = void (*)(Op& op) noexcept;
// Runs `frames` frames of a compiled step: input k of frame f at `in[k][f * stride[k]]`,
// output i at `out[i][f]`. Render thread.
using BlockFunction = void (*)(Op& op, std::uint32_t frames) noexcept;

// Frames a compiled program runs step by step at a time: every place holds this many.
inline constexpr std::uint32_t kBlockFrames = 64;

// Frees what a call made at initialisation (mode 3). Control thread.
using ReleaseFunction = void (*)(plumber_data& pd, Call& call);

struct Call {
    WordFunction run = nullptr;
    ReleaseFunction release = nullptr;
    void* state = nullptr;
    SPFLOAT value = 0.0f;       // the number a constant pushes
    const char* text = nullptr; // the string a constant pushes
    std::string_view word;      // the token, for messages
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    // The frame step of a word over a module, set at initialisation: the same work as the
    // word's computation, reading its inputs from and writing its outputs to fixed places.
    OpFunction compute = nullptr;
    BlockFunction computeBlock = nullptr;
    // Runs the block of this step and of its partner (`Op::partner`, a step of the same word)
    // frame by frame together, so the two modules' chains overlap as in one hand-written loop.
    BlockFunction computePairBlock = nullptr;
};

// One step of a compiled program: its function with everything bound, its inputs read from
// fixed places (constants, registers, the outputs of earlier steps) and its outputs written
// to fixed places.
struct Op {
    OpFunction run = nullptr;
    BlockFunction runBlock = nullptr;
    void* state = nullptr; // the module, table slot or function site
    sp_data* sp = nullptr;
    plumber_data* pd = nullptr;
    const SPFLOAT* in[6] = {};
    SPFLOAT* out[2] = {};
    std::uint8_t stride[6] = {}; // 1 for a value of each frame, 0 for one that holds all block
    int index = 0;               // a register
    bool uniform = false;        // a pure step of inputs that hold all block: run for one frame
    BlockFunction runPair = nullptr; // see `Call::computePairBlock`
    // A later step of the same word this one runs its block with (that step's own block then
    // does nothing): it reads nothing the steps from this one up to it write.
    Op* partner = nullptr;
};

// The block of a step a partner runs. Render thread.
void partneredBlock(Op& op, std::uint32_t frames) noexcept;

// A value on the stack of a compiled program: a number at a fixed place, or a string.
struct Operand {
    const SPFLOAT* value = nullptr;
    const char* text = nullptr;
    bool constant = false;   // the value of a number in the text
    std::uint8_t stride = 0; // 1 when it differs from frame to frame of a block
    int input = -1;          // the frame input (register 14 + input) it reads, if any
};

// One use of a function of the "fe" map (the state of its call), with the user-data slot it
// owns and the frame it bound at initialisation, if any.
struct FunctionUse {
    plumber_dyn_func func = nullptr;
    void* userData = nullptr;
    plumber_frame_func frame = nullptr;
    void* frameContext = nullptr;
    plumber_block_func block = nullptr;
    void* blockContext = nullptr;
    int takes = 0;
    int leaves = 0;
};

// Calls the function a "fe" call resolved at initialisation, in mode 2. Render thread.
inline void callFunctionFrame(plumber_data& pd, Call& call) noexcept {
    auto& use = *static_cast<FunctionUse*>(call.state);
    if (use.frame != nullptr) use.frame(use.frameContext, &pd.sporth);
    else use.func(&pd, &pd.sporth, &use.userData);
}

// A call of a function of the "fe" map in a compiled program: the stack it is handed, and
// where the values it leaves go.
struct FunctionSite {
    Call* call = nullptr;
    std::size_t next = 0; // the call after it
    std::vector<Operand> before;
    std::vector<SPFLOAT*> after;
    // Whether a block calls the use's block entry: the stack around it is as it bound it.
    bool blocks = false;
};

// The program compiled for the frame: the calls' stack positions are known when the text is
// parsed, so every stack value gets a fixed place, stack words and constants vanish, and a
// frame is one pass over pre-bound steps. A function that leaves another number of values
// than it did at initialisation sends the rest of that frame, and every later one, back to
// the calls.
struct Compiled {
    bool usable = false;
    // Whether a block may run step by step over all its frames: no value crosses from one
    // frame to the next except through the modules (no register or table slot is read in a
    // frame before it is written there, and no index is computed).
    bool blocks = false;
    std::size_t diverged = 0;       // in a block: the frame from which a function left another count
    bool divergedInBlock = false;   // set with `diverged`
    std::size_t divergedStep = 0;   // the function's step
    // Steps whose inputs read the frame inputs: (step, input slot, frame input).
    std::vector<std::array<std::uint32_t, 3>> inputReads;
    std::size_t count = 0; // steps to run: `ops.size()`, 0 once the program left this form
    std::vector<Op> ops;
    std::unique_ptr<SPFLOAT[]> places;
    std::vector<FunctionSite> sites;
    std::vector<Operand> results; // the stack after the frame, bottom first
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resultInputs; // (result, frame input)
};

struct TableRelease {
    void operator()(sp_ftbl* table) const noexcept { sp_ftbl_destroy(&table); }
};
using OwnedTable = std::unique_ptr<sp_ftbl, TableRelease>;

struct Program {
    std::string source;              // the text the calls' words point into
    std::deque<std::string> strings; // the texts of string constants (stable addresses)
    std::vector<Call> calls;
    // Named tables: the latest definition of each name, and every table made, so a call
    // that resolved an earlier definition of a name keeps reading it.
    std::map<std::string, sp_ftbl*, std::less<>> tables;
    std::vector<OwnedTable> ownedTables;
    bool initialised = false;
    // Per call: the stack positions before and after it at initialisation (read for "fe").
    std::vector<std::pair<int, int>> functionEffects;
    Compiled compiled;
};

// The table `name` of the running program, or null. Control thread.
sp_ftbl* findTable(plumber_data& pd, std::string_view name);

// Makes table `name` of `size` samples in the running program (a name defined again points
// later users at the new table). Null for a size of 0 or above 2^24, or without memory.
// Control thread.
sp_ftbl* makeTable(plumber_data& pd, std::string_view name, std::size_t size);

// Notes a failure of `call` with `reason` in `lastError`; gives PLUMBER_NOTOK. Control thread.
int failCall(plumber_data& pd, const Call& call, std::string_view reason);

} // namespace platform::sporth
