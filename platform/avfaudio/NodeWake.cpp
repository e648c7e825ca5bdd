#include "platform/avfaudio/NodeWake.hpp"

#include <deque>
#include <mutex>
#include <new>

namespace platform {

namespace {

// Every wake ever made, kept for the life of the process, and the ones given back.
struct WakeStore {
    std::mutex mutex;
    std::deque<NodeWake> wakes;
    NodeWake* free = nullptr;
};

WakeStore& store() {
    static WakeStore* wakes = new WakeStore(); // never destroyed: nodes may raise a wake at exit
    return *wakes;
}

} // namespace

NodeWake* NodeWake::acquire() {
    WakeStore& s = store();
    const std::lock_guard lock(s.mutex);
    NodeWake* wake = s.free;
    if (wake) {
        s.free = wake->nextFree_;
        wake->nextFree_ = nullptr;
    } else {
        try {
            wake = &s.wakes.emplace_back();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    wake->raise();
    return wake;
}

void NodeWake::release(NodeWake* wake) noexcept {
    if (!wake) return;
    WakeStore& s = store();
    const std::lock_guard lock(s.mutex);
    wake->raise();
    wake->nextFree_ = s.free;
    s.free = wake;
}

} // namespace platform
