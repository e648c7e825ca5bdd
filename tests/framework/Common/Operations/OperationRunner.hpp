#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/sporth/sporth.hpp"

#include <string>
#include <vector>

// Compiles a program text with the interpreter and runs it frame by frame, for tests that
// check what a text does rather than how it reads.
class OperationRunner {
public:
    OperationRunner() {
        sp_create(&sp_);
        plumber_register(&pd_);
        plumber_init(&pd_);
        pd_.sp = sp_;
    }
    ~OperationRunner() {
        plumber_clean(&pd_);
        sp_destroy(&sp_);
    }
    OperationRunner(const OperationRunner&) = delete;
    OperationRunner& operator=(const OperationRunner&) = delete;

    bool compile(const std::string& text) {
        return plumber_parse_string(&pd_, text.c_str()) == PLUMBER_OK &&
               plumber_compute(&pd_, PLUMBER_INIT) == PLUMBER_OK;
    }
    const std::string& error() const { return pd_.lastError; }
    void setRegister(int index, float value) { pd_.p[index] = value; }

    // The numbers left after one frame, bottom first.
    std::vector<float> frame() {
        plumber_compute(&pd_, PLUMBER_COMPUTE);
        std::vector<float> values;
        for (int i = 0; i < pd_.sporth.pos; ++i) values.push_back(pd_.sporth.stack[i].fval);
        return values;
    }

private:
    sp_data* sp_ = nullptr;
    plumber_data pd_;
};
