#pragma once

#include "framework/core/Operations/VLCustomUgen.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/sporth/sporth.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// One compiled program with a module record of its own, so a program that compiles on a
// control thread shares no state with the one the render thread runs.
struct VLSporthProgram {
    VLSporthProgram() = default;
    ~VLSporthProgram();
    VLSporthProgram(const VLSporthProgram&) = delete;
    VLSporthProgram& operator=(const VLSporthProgram&) = delete;

    // Compiles `text` at `channels` and `sampleRate` with `ugens` in the function map (under
    // `fixedName` when it is not empty, else each under its own name). Null with `error` set
    // when the text does not compile. Control thread.
    static std::unique_ptr<VLSporthProgram> compile(const std::string& text, int channels, double sampleRate,
                                                    const std::vector<VLCustomUgenInfo>& ugens,
                                                    const char* fixedName, std::string& error);

    sp_data* sp = nullptr;
    plumber_data pd;
};

// Hands compiled programs to the render thread: a control thread posts a program, the render
// thread takes it at the start of a cycle and hands the one it replaces back, and a control
// thread frees what came back. The render thread never frees anything.
class VLSporthProgramSlot {
public:
    VLSporthProgramSlot() = default;
    ~VLSporthProgramSlot();
    VLSporthProgramSlot(const VLSporthProgramSlot&) = delete;
    VLSporthProgramSlot& operator=(const VLSporthProgramSlot&) = delete;

    // Makes `program` the running one at once. Control thread, while nothing renders.
    void install(std::unique_ptr<VLSporthProgram> program);
    // Queues `program` for the next cycle (replacing one not yet taken). Control thread.
    void post(std::unique_ptr<VLSporthProgram> program);
    // Frees programs the render thread has handed back. Control thread.
    void collect();
    // Takes a queued program when there is one. Render thread, at the start of a cycle.
    void take() noexcept;
    // The running program, or null. Render thread.
    VLSporthProgram* running() noexcept { return running_; }

private:
    std::atomic<VLSporthProgram*> pending_{nullptr};
    std::atomic<VLSporthProgram*> retired_{nullptr};
    VLSporthProgram* running_ = nullptr;
};
