#pragma once

#include "platform/foundation/OSLog.hpp"

#include <memory>
#include <string_view>
#include <utility>

// What every class of the view layer shares: its log, the main-thread check of
// debug builds and the creation of its shared objects.
namespace platform {

// The view layer's log ("uikit").
const OSLog& uikitLog();

// Writes an error entry to the view layer's log. Any thread except the render thread.
void uikitError(std::string_view message);

// Stops the program with a fault entry when called off the main thread (debug builds;
// release builds check nothing). `where` names the caller.
#ifndef NDEBUG
void uikitRequireMainThread(const char* where);
#else
inline void uikitRequireMainThread(const char*) noexcept {}
#endif

// Releases a view-layer object on the main thread: at once when the last reference
// drops there, otherwise by work queued on the main queue.
struct MainThreadRelease {
    template <class T>
    void operator()(T* object) const {
        releaseOnMain(object, [](void* p) { delete static_cast<T*>(p); });
    }

    static void releaseOnMain(void* object, void (*destroy)(void*));
};

// A view-layer object constructed with `args` and held so that it is released on
// the main thread. The first phase of the two-phase construction: callers run the
// object's initialiser next, when every override is in place.
template <class T, class... Args>
std::shared_ptr<T> makeUIObject(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), MainThreadRelease{});
}

} // namespace platform
