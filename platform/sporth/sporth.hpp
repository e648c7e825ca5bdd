#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The stack-based patch language: a program text is parsed once into a flat list of calls
// (words and constants resolved up front), initialised once (mode 1), then run once per
// frame (mode 2), each frame starting on an empty stack and leaving its results there.
//
// Statuses: PLUMBER_OK (5) and PLUMBER_NOTOK (4). Modes of `plumber_data::mode`: 0 creation,
// 1 initialisation, 2 computation (one frame), 3 destruction.
//
// Threads: everything but `plumber_compute` in mode 2 and the stack calls runs on a control
// thread; mode 2 and the stack calls allocate, lock and log nothing.

inline constexpr int PLUMBER_OK = 5;
inline constexpr int PLUMBER_NOTOK = 4;

inline constexpr int PLUMBER_CREATE = 0;
inline constexpr int PLUMBER_INIT = 1;
inline constexpr int PLUMBER_COMPUTE = 2;
inline constexpr int PLUMBER_DESTROY = 3;

inline constexpr int SPORTH_FLOAT = 1;
inline constexpr int SPORTH_STRING = 2;

inline constexpr int SPORTH_STACK_SIZE = 32;
inline constexpr int SPORTH_REGISTER_COUNT = 16;

// One stack entry: a number or a string (a pointer into text the program owns).
struct sporth_stack_val {
    SPFLOAT fval = 0.0f;
    const char* sval = nullptr;
    int type = SPORTH_FLOAT;
};

// The stack: `pos` entries in use, bottom first, and the count of faults met (pops of an
// empty stack, pushes onto a full one, arguments of the wrong kind).
struct sporth_stack {
    int pos = 0;
    std::uint32_t error = 0;
    sporth_stack_val stack[SPORTH_STACK_SIZE];
};

struct plumber_data;

// A function reachable from program text through "fe": called with the plumber (read its
// `mode`), the stack and the address of the user-data slot of that one use.
using plumber_dyn_func = int (*)(plumber_data* pd, sporth_stack* stack, void** ud);

// What mode 2 of one use of a function does, bound at its initialisation: called with the
// context the function gave and the stack. Render thread.
using plumber_frame_func = void (*)(void* context, sporth_stack* stack) noexcept;

// What one use of a function does over `frames` frames at once, bound at its initialisation
// (see `plumber_bind_block`): at frame f it is handed its numbers, number k (the deepest
// first) at `inputs[k][f * strides[k]]`, and leaves its results, result i to `outputs[i][f]`,
// exactly as its frame would have taken them off the stack and pushed them. Render thread.
using plumber_block_func = void (*)(void* context, std::uint32_t frames, const SPFLOAT* const* inputs,
                                    const std::uint32_t* strides, SPFLOAT* const* outputs) noexcept;

namespace platform::sporth {
struct Program;
struct Function {
    plumber_dyn_func func = nullptr;
    void* userData = nullptr;
};
} // namespace platform::sporth

// The interpreter's state: the running program, its stack, the registers "p" reads and
// "pset" writes, and the function map of "fe".
struct plumber_data {
    plumber_data();
    ~plumber_data();
    plumber_data(const plumber_data&) = delete;
    plumber_data& operator=(const plumber_data&) = delete;

    int mode = PLUMBER_CREATE;
    sp_data* sp = nullptr; // the module layer's record; not owned
    sporth_stack sporth;
    SPFLOAT p[SPORTH_REGISTER_COUNT] = {};
    // Registers "pset" wrote since the mask was last cleared (bit n for register n).
    std::uint32_t writtenRegisters = 0;
    // The message of the last failure ("" after a success).
    std::string lastError;

    // The frame a function being initialised bound for its use (see `plumber_bind_frame`).
    plumber_frame_func boundFrame = nullptr;
    void* boundFrameContext = nullptr;
    // The block a function being initialised bound for its use (see `plumber_bind_block`).
    plumber_block_func boundBlock = nullptr;
    void* boundBlockContext = nullptr;
    int boundBlockTakes = 0;
    int boundBlockLeaves = 0;

    std::unique_ptr<platform::sporth::Program> program;
    std::map<std::string, platform::sporth::Function, std::less<>> functions;
};

// Clears the state to a plumber without a program or functions. Control thread.
int plumber_register(plumber_data* pd);

// Readies the registers and stack (all zero). Control thread.
int plumber_init(plumber_data* pd);

// Adds (or replaces) the function `name` of the "fe" map with its user data. Control thread.
int plumber_ftmap_add_function(plumber_data* pd, const char* name, plumber_dyn_func func, void* ud);

// Called by a function of the "fe" map in its initialisation (mode 1): each frame of that use
// then calls `frame(context, stack)` where it would call the function in mode 2, without
// going through its user-data slot. Destruction still calls the function. Control thread.
int plumber_bind_frame(plumber_data* pd, plumber_frame_func frame, void* context);

// Called by a function of the "fe" map in its initialisation (mode 1), besides binding its
// frame: the use takes `takes` numbers off the top of the stack at each frame, leaves
// `leaves` numbers in their place and touches nothing below, so a program running a block
// step by step calls `block(context, ...)` once for the frames of the block instead of once
// per frame. Where the use is handed a string, or the stack around it differs from that, the
// frames still run one by one. PLUMBER_NOTOK outside initialisation or for counts outside the
// stack. Control thread.
int plumber_bind_block(plumber_data* pd, plumber_block_func block, void* context, int takes, int leaves);

// Parses `text` into the plumber's program (replacing the one before, which is destroyed).
// Bad text (an unknown word, an open string, a number that is not finite, too few
// arguments) leaves the plumber as it was, sets `lastError` to a message naming the word
// and its line and column, and gives PLUMBER_NOTOK. Control thread.
int plumber_parse_string(plumber_data* pd, const char* text);

// Mode 1 initialises the parsed program (the modules take their state and their
// initialisation-only inputs); mode 2 runs one frame on an emptied stack. Mode 2 renders on
// the render thread; mode 1 on a control thread. PLUMBER_NOTOK without a program, or when
// initialisation fails (with `lastError` set).
int plumber_compute(plumber_data* pd, int mode);

// Runs `frames` frames of mode 2 at once: before each frame register 14 + c takes
// `inputs[c][f]` (c below `inputCount`), after it the top `channels` values are taken off the
// stack into `outputs[0][f]` (the top), `outputs[1][f]` and so on, as a caller popping them
// would (an empty stack gives 0 and counts a fault). The registers hold through the call what
// they held at its start, but for those the program writes. Render thread.
int plumber_compute_frames(plumber_data* pd, std::uint32_t frames, const SPFLOAT* const* inputs, int inputCount,
                           SPFLOAT* const* outputs, int channels);

// Whether the program runs a block of frames step by step (each step over all frames
// before the next): then `plumber_compute_frames` costs little more than its modules. Render thread.
bool plumber_computes_blocks(const plumber_data* pd) noexcept;

// Replaces the program: clears the function map, calls `callback(pd, ud)` (which adds the
// functions the new text uses), parses and initialises `text`, and on success destroys the
// old program and runs the new one. On failure the old program stays. Control thread, never
// while the plumber renders.
int plumber_recompile_string_v2(plumber_data* pd, const char* text, void* ud,
                                int (*callback)(plumber_data* pd, void* ud));

// Destroys the program (its modules and tables, each use of a function in mode 3). Control
// thread, never while the plumber renders.
int plumber_clean(plumber_data* pd);

// PLUMBER_OK when the stack holds at least one entry per letter of `types` ("f" a number,
// "s" a string; the last letter is the top), each of that kind; else PLUMBER_NOTOK.
int sporth_check_args(sporth_stack* stack, const char* types);

// Pushes a number; on a full stack the value is dropped and counted. Render thread.
inline int sporth_stack_push_float(sporth_stack* stack, SPFLOAT value) noexcept {
    if (stack->pos >= SPORTH_STACK_SIZE) {
        ++stack->error;
        return PLUMBER_NOTOK;
    }
    sporth_stack_val& v = stack->stack[stack->pos++];
    v.fval = value;
    v.sval = nullptr;
    v.type = SPORTH_FLOAT;
    return PLUMBER_OK;
}

// Pushes the string at *str (not copied; it must outlive the frame). Render thread.
inline int sporth_stack_push_string(sporth_stack* stack, const char** str) noexcept {
    if (stack->pos >= SPORTH_STACK_SIZE) {
        ++stack->error;
        return PLUMBER_NOTOK;
    }
    sporth_stack_val& v = stack->stack[stack->pos++];
    v.fval = 0.0f;
    v.sval = str != nullptr ? *str : nullptr;
    v.type = SPORTH_STRING;
    return PLUMBER_OK;
}

// The top number, removed; 0 (counted) on an empty stack or a string on top. Render thread.
inline SPFLOAT sporth_stack_pop_float(sporth_stack* stack) noexcept {
    if (stack->pos <= 0) {
        ++stack->error;
        return 0.0f;
    }
    const sporth_stack_val& v = stack->stack[--stack->pos];
    if (v.type != SPORTH_FLOAT) {
        ++stack->error;
        return 0.0f;
    }
    return v.fval;
}

// The top string, removed; null (counted) on an empty stack or a number on top. Render thread.
inline const char* sporth_stack_pop_string(sporth_stack* stack) noexcept {
    if (stack->pos <= 0) {
        ++stack->error;
        return nullptr;
    }
    const sporth_stack_val& v = stack->stack[--stack->pos];
    if (v.type != SPORTH_STRING) {
        ++stack->error;
        return nullptr;
    }
    return v.sval;
}
