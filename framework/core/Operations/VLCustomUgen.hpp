#pragma once

#include "framework/core/Operations/VLSporthStack.hpp"
#include "platform/sporth/sporth.hpp"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A unit generator written in the framework and called from program text with "fe" after
// its name ("_name fe"): at each frame its compute function works on the program's stack.
// Every compilation gives each use of it a duplicate made from its state at that moment.
// Control thread, but the compute function runs on the render thread at every frame (and
// once on the compiling thread during initialisation).
// A block of frames as a unit generator's block function sees it: at frame f (below `frames`)
// the number k it takes (the deepest first) is `input(k, f)`, and its result i goes to
// `output(i, f)`. Render thread.
class VLCustomUgenBlock {
public:
    VLCustomUgenBlock(std::uint32_t frames, const float* const* inputs, const std::uint32_t* strides,
                      float* const* outputs) noexcept
        : frames_(frames), inputs_(inputs), strides_(strides), outputs_(outputs) {}
    std::uint32_t frames() const noexcept { return frames_; }
    float input(std::size_t k, std::uint32_t frame) const noexcept { return inputs_[k][frame * strides_[k]]; }
    float& output(std::size_t i, std::uint32_t frame) const noexcept { return outputs_[i][frame]; }

private:
    std::uint32_t frames_;
    const float* const* inputs_;
    const std::uint32_t* strides_;
    float* const* outputs_;
};

class VLCustomUgen : public std::enable_shared_from_this<VLCustomUgen> {
public:
    using ComputeFunction = std::function<void(VLCustomUgen&, VLSporthStack&, std::any&)>;
    using BlockComputeFunction = std::function<void(VLCustomUgen&, const VLCustomUgenBlock&, std::any&)>;

    // `argTypes`: one letter per stack argument the function expects, deepest first ("f" a
    // number, "s" a string).
    static std::shared_ptr<VLCustomUgen> create(std::string name, std::string argTypes, std::any userData,
                                                ComputeFunction computeFunction);

    const std::string& name() const noexcept { return name_; }
    const std::string& argTypes() const noexcept { return argTypes_; }
    std::any userData;
    VLSporthStack stack;

    // A new unit generator with this name, argument types, compute function and current user
    // data, and a stack of its own.
    std::shared_ptr<VLCustomUgen> duplicate() const;

    // Runs the compute function on this unit generator's stack and user data.
    void callComputeFunction() { computeFunction_(*this, stack, userData); }

    // Gives a unit generator whose arguments are all numbers a block function: what its
    // compute function does at each frame of a block, where it takes the `argTypes` numbers
    // and leaves `results` numbers in their place, done over the whole block at once. A
    // program running its frames a block at a time calls it once per block; elsewhere the
    // compute function still runs at each frame, so the two must give the same. Control thread,
    // before the unit generator is handed to a unit.
    void setBlockComputeFunction(int results, BlockComputeFunction blockFunction);

    // The function the units register for their unit generators: creation does nothing;
    // initialisation puts a duplicate in the use's slot, checks the arguments (a line on
    // standard error and a counted fault when they are missing) and runs it once; each frame
    // runs the duplicate; destruction releases it. PLUMBER_OK but for missing arguments.
    static int bridge(plumber_data* pd, sporth_stack* stack, void** ud);

private:
    // A frame of a use, bound at its initialisation: runs the duplicate `ugen`.
    static void computeFrame(void* ugen, sporth_stack* stack) noexcept;
    // A block of a use, bound at its initialisation when the duplicate has a block function.
    static void computeBlock(void* ugen, std::uint32_t frames, const SPFLOAT* const* inputs,
                             const std::uint32_t* strides, SPFLOAT* const* outputs) noexcept;

    VLCustomUgen(std::string name, std::string argTypes, std::any userData, ComputeFunction computeFunction)
        : userData(std::move(userData)), name_(std::move(name)), argTypes_(std::move(argTypes)),
          computeFunction_(std::move(computeFunction)) {}

    std::string name_;
    std::string argTypes_;
    ComputeFunction computeFunction_;
    BlockComputeFunction blockFunction_;
    int blockResults_ = 0;
};

// One unit generator handed to an operation unit: its name, the bridge and the unit generator.
struct VLCustomUgenInfo {
    std::string name;
    plumber_dyn_func func = &VLCustomUgen::bridge;
    std::shared_ptr<VLCustomUgen> userData;
};
