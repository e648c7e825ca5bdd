#include "platform/foundation/Thread.hpp"

#include <thread>

namespace {
// Initialised with the process's static objects, which happens on the main thread.
const std::thread::id mainThreadId = std::this_thread::get_id();
} // namespace

bool Thread::isMainThread() noexcept { return std::this_thread::get_id() == mainThreadId; }
