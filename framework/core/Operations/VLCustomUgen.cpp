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

std::shared_ptr<VLCustomUgen> VLCustomUgen::duplicate() const { return create(name_, argTypes_, userData, computeFunction_); }

void VLCustomUgen::computeFrame(void* ugen, sporth_stack*) noexcept {
    static_cast<VLCustomUgen*>(ugen)->callComputeFunction();
}

int VLCustomUgen::bridge(plumber_data* pd, sporth_stack* stack, void** ud) {
    switch (pd->mode) {
    case PLUMBER_CREATE:
        return PLUMBER_OK;
    case PLUMBER_INIT: {
        auto* original = static_cast<VLCustomUgen*>(*ud);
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
        // Each frame calls the duplicate straight away.
        plumber_bind_frame(pd, &computeFrame, slot->ugen.get());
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
