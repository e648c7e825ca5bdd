#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The plug-in's own main thread: no host pumps the framework's main loop, so this thread
// adopts the main role and runs the main loop (timers, main-queue work, notifications) until
// the last instance lets it go. One per process, shared by every instance.
class ControlThread {
public:
    // The running thread, started on first use. Any thread but the render thread.
    static std::shared_ptr<ControlThread> acquire();
    ~ControlThread();

    ControlThread(const ControlThread&) = delete;
    ControlThread& operator=(const ControlThread&) = delete;

    // Runs `work` on the control thread and returns once it ran (at once when called there).
    // Rethrows what `work` throws. Any thread but the render thread.
    void run(const std::function<void()>& work);

    // Runs the main loop on the calling control thread until `condition` holds or
    // `timeoutSeconds` pass; returns the condition's last value. Control thread.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds);

    // True on the control thread. Any thread.
    bool isCurrent() const noexcept;

private:
    ControlThread();
    void loop();

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
