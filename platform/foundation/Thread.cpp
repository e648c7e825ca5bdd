#include "platform/foundation/Thread.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <atomic>
#include <thread>

namespace {
// Initialised with the process's static objects, which happens on the main thread.
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
} // namespace

bool Thread::isMainThread() noexcept { return std::this_thread::get_id() == mainThreadId.load(); }

void Thread::adoptMainThread() noexcept {
    mainThreadId.store(std::this_thread::get_id());
    RunLoop::main().adoptCurrentThread();
}
