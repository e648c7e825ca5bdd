#pragma once

#include <functional>
#include <memory>
#include <thread>

// Wakes the main run loop for a connection's events: a thread sleeps in poll() on the
// connection's descriptor and, each time it is readable, queues `onReadable` on the main loop
// and waits until that has run before it polls again. It also queues it once a second while
// idle, for events the connection's library read ahead while waiting for a reply. Made and
// destroyed on the main thread; `onReadable` runs there and never after the watch is gone.
class XConnectionWatch {
public:
    static constexpr int kIdlePumpMilliseconds = 1000;

    XConnectionWatch(int fileDescriptor, std::function<void()> onReadable);
    ~XConnectionWatch();
    XConnectionWatch(const XConnectionWatch&) = delete;
    XConnectionWatch& operator=(const XConnectionWatch&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};
