/*
 * Ties a framework compute function to the program interpreter through one callback, `bridge`. The
 * pointer it is given first leads to the shared original; initialisation replaces it with a slot
 * owning a duplicate, and the later modes work on that slot. The bound frame and block functions
 * hold a raw pointer to the same duplicate, so they are valid only until destruction deletes the
 * slot.
 */
#include "framework/core/Operations/VLCustomUgen.hpp"

#include <cstdio>

namespace {

// What a use's slot holds after initialisation.
struct Duplicate {
    std::shared_ptr<VLCustomUgen> ugen;
};

} // namespace

std::shared_ptr<VLCustomUgen> VLCustomUgen::create(std::string name, std::string argTypes, std::any userData,
                                                   ComputeFunction computeFunction) {
    return std::shared_ptr<VLCustomUgen>(
        new VLCustomUgen(std::move(name), std::move(argTypes), std::move(userData), std::move(computeFunction)));
}

// The user data is copied as a `std::any`, so a pointer held in it leads every duplicate to the
// same object. `create` takes no block function, so that is carried over separately.
std::shared_ptr<VLCustomUgen> VLCustomUgen::duplicate() const {
    auto copy = create(name_, argTypes_, userData, computeFunction_);
    copy->blockFunction_ = blockFunction_;
    copy->blockResults_ = blockResults_;
    return copy;
}

void VLCustomUgen::setBlockComputeFunction(int results, BlockComputeFunction blockFunction) {
    blockFunction_ = std::move(blockFunction);
    blockResults_ = results;
}

// As this is noexcept, an exception leaving the compute function ends the process.
void VLCustomUgen::computeFrame(void* ugen, sporth_stack*) noexcept {
    static_cast<VLCustomUgen*>(ugen)->callComputeFunction();
}

void VLCustomUgen::computeBlock(void* ugen, std::uint32_t frames, const SPFLOAT* const* inputs,
                                const std::uint32_t* strides, SPFLOAT* const* outputs) noexcept {
    auto& self = *static_cast<VLCustomUgen*>(ugen);
    self.blockFunction_(self, VLCustomUgenBlock(frames, inputs, strides, outputs), self.userData);
}

int VLCustomUgen::bridge(plumber_data* pd, sporth_stack* stack, void** ud) {
    switch (pd->mode) {
    case PLUMBER_CREATE:
        return PLUMBER_OK;
    case PLUMBER_INIT: {
        auto* original = static_cast<VLCustomUgen*>(*ud);
        // The slot is stored before the argument check, so that destruction after a failed check
        // deletes a `Duplicate` and not the original.
        auto* slot = new Duplicate{original->duplicate()};
        *ud = slot;
        slot->ugen->stack.setStack(stack);
        if (sporth_check_args(stack, slot->ugen->argTypes_.c_str()) != PLUMBER_OK) {
            std::fprintf(stderr, "Not enough arguments for format '%s' on custom ugen '%s'\n",
                         slot->ugen->argTypes_.c_str(), slot->ugen->name_.c_str());
            ++stack->error;
            return PLUMBER_NOTOK;
        }
        slot->ugen->callComputeFunction();
        // Each frame calls the duplicate straight away, and a block its block function.
        plumber_bind_frame(pd, &computeFrame, slot->ugen.get());
        const std::string& types = slot->ugen->argTypes_;
        // A block carries numbers only: "ff" binds with 2 inputs, while "fs" stays with the frame
        // function. An empty format passes too, with 0 inputs.
        if (slot->ugen->blockFunction_ && types.find_first_not_of('f') == std::string::npos)
            plumber_bind_block(pd, &computeBlock, slot->ugen.get(), static_cast<int>(types.size()),
                               slot->ugen->blockResults_);
        return PLUMBER_OK;
    }
    case PLUMBER_COMPUTE:
        static_cast<Duplicate*>(*ud)->ugen->callComputeFunction();
        return PLUMBER_OK;
    case PLUMBER_DESTROY:
        delete static_cast<Duplicate*>(*ud);
        *ud = nullptr;
        return PLUMBER_OK;
    default:
        std::fprintf(stderr, "aux (f)unction: unknown mode!\n");
        return PLUMBER_OK;
    }
}
