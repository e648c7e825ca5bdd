/*
 * Compiles a text into a self-contained program and passes programs between threads through two
 * atomic pointers. A posted program waits in pending_ until take makes it the running one, and the
 * program it replaces waits in retired_ until a control thread collects it. Each exchange moves
 * ownership, so a program has one owner at a time.
 */
#include "framework/core/Operations/VLSporthProgram.hpp"

VLSporthProgram::~VLSporthProgram() {
    // The plumber goes first, since pd.sp still points at the module record freed next.
    plumber_clean(&pd);
    sp_destroy(&sp);
}

std::unique_ptr<VLSporthProgram> VLSporthProgram::compile(const std::string& text, int channels, double sampleRate,
                                                          const std::vector<VLCustomUgenInfo>& ugens,
                                                          const char* fixedName, std::string& error) {
    auto program = std::make_unique<VLSporthProgram>();
    if (sp_create(&program->sp) != SP_OK) {
        error = "no memory for the module record";
        return nullptr;
    }
    // A rate outside 1 to 10 million, or one that is not a number, fails the test and becomes
    // 44100.
    program->sp->sr = sampleRate >= 1.0 && sampleRate < 1.0e7 ? static_cast<int>(sampleRate) : 44100;
    program->sp->nchan = channels >= 1 && channels <= SP_MAX_CHANNELS ? channels : 1;
    plumber_data& pd = program->pd;
    plumber_register(&pd);
    plumber_init(&pd);
    for (const VLCustomUgenInfo& ugen : ugens)
        plumber_ftmap_add_function(&pd, fixedName != nullptr ? fixedName : ugen.name.c_str(), ugen.func,
                                   ugen.userData.get());
    pd.sp = program->sp;
    // Parsing must succeed before the initialisation pass runs. On failure the message is copied
    // out before the half-built program is destroyed on return.
    if (plumber_parse_string(&pd, text.c_str()) != PLUMBER_OK || plumber_compute(&pd, PLUMBER_INIT) != PLUMBER_OK) {
        error = pd.lastError;
        return nullptr;
    }
    return program;
}

VLSporthProgramSlot::~VLSporthProgramSlot() {
    delete pending_.exchange(nullptr);
    delete retired_.exchange(nullptr);
    delete running_;
}

void VLSporthProgramSlot::install(std::unique_ptr<VLSporthProgram> program) {
    delete pending_.exchange(nullptr);
    collect();
    delete running_;
    running_ = program.release();
}

void VLSporthProgramSlot::post(std::unique_ptr<VLSporthProgram> program) {
    collect();
    // Whatever the exchange returns was never taken by the render thread, so it can be freed here.
    delete pending_.exchange(program.release(), std::memory_order_acq_rel);
}

void VLSporthProgramSlot::collect() { delete retired_.exchange(nullptr, std::memory_order_acq_rel); }

void VLSporthProgramSlot::take() noexcept {
    // A program handed back earlier and not yet freed holds the way: the new one waits a cycle.
    if (retired_.load(std::memory_order_acquire) != nullptr) return;
    VLSporthProgram* next = pending_.exchange(nullptr, std::memory_order_acq_rel);
    if (next == nullptr) return;
    // retired_ was found null above and other threads store nothing but null there, so this
    // overwrites no program.
    retired_.store(running_, std::memory_order_release);
    running_ = next;
}
