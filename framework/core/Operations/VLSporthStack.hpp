#pragma once

#include "platform/sporth/sporth.hpp"

// The interpreter's stack as a custom unit generator sees it: pops and pushes on the stack
// of the program that calls it. Attached by the program at initialisation. Render thread
// (and the compiling thread during initialisation).
class VLSporthStack {
public:
    void setStack(sporth_stack* stack) noexcept { stack_ = stack; }
    float popFloat() noexcept { return stack_ != nullptr ? sporth_stack_pop_float(stack_) : 0.0f; }
    const char* popString() noexcept { return stack_ != nullptr ? sporth_stack_pop_string(stack_) : nullptr; }
    void pushFloat(float value) noexcept {
        if (stack_ != nullptr) sporth_stack_push_float(stack_, value);
    }
    // `text` must outlive the frame (the stack keeps the pointer).
    void pushString(const char* text) noexcept {
        if (stack_ != nullptr) sporth_stack_push_string(stack_, &text);
    }

private:
    sporth_stack* stack_ = nullptr;
};
