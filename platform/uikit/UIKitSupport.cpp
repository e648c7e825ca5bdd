/*
 * Backs the view layer's log, its debug-only thread check and the deleter used by `makeUIObject`.
 */
#include "platform/uikit/UIKitSupport.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/Thread.hpp"

#include <cstdlib>
#include <string>

namespace platform {

const OSLog& uikitLog() {
    // Built on first use; the language makes this initialisation safe even when several threads
    // arrive at once.
    static const OSLog log("org.velora.platform", "uikit");
    return log;
}

void uikitError(std::string_view message) {
    os_log_message(uikitLog(), OSLogType::error, message);
}

#ifndef NDEBUG
void uikitRequireMainThread(const char* where) {
    if (Thread::isMainThread()) return;
    os_log_message(uikitLog(), OSLogType::fault, std::string(where) + " called off the main thread");
    std::abort();
}
#endif

void MainThreadRelease::releaseOnMain(void* object, void (*destroy)(void*)) {
    if (Thread::isMainThread()) {
        destroy(object);
        return;
    }
    // Both pointers are captured by value, and the object stays undeleted until the main queue
    // runs the block.
    DispatchQueue::main()->async([object, destroy] { destroy(object); });
}

} // namespace platform
