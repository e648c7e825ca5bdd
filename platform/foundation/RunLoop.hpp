#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Timer;

// A thread's loop of work: blocks performed in the order they were queued, and
// timers that fire when due. Work only runs while the owning thread runs the loop;
// the program and tests pump it explicitly (`runUntil`, `runFor`, `runPending`).
// `perform` and `addTimer` may be called from any thread except the render thread;
// the run methods only on the loop's own thread.
class RunLoop {
public:
    using Clock = std::chrono::steady_clock;

    // The main thread's loop.
    static RunLoop& main();

    // The calling thread's loop, created on first use (the main loop on the main thread).
    static RunLoop& current();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Queues `block` to run on the loop's next pass. Any thread.
    void perform(std::function<void()> block);

    // Adds a timer; it fires on this loop until invalidated. Any thread.
    void addTimer(std::shared_ptr<Timer> timer);

    // Runs work until `condition` holds or `timeoutSeconds` pass, whichever is first;
    // returns the final value of `condition`. Checks the condition before waiting and
    // after every block and timer. Loop's thread.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds);

    // Runs work for `seconds`. Loop's thread.
    void runFor(double seconds);

    // Runs the blocks queued so far and the timers due now, without waiting; returns
    // how many ran. Loop's thread.
    std::size_t runPending();

    // True when the calling thread owns this loop. Any thread.
    bool isCurrent() const noexcept;

    // Makes this loop the calling thread's loop (a worker thread adopting a loop it owns).
    void adoptCurrentThread();

    // Number of blocks waiting and timers scheduled. Any thread.
    std::size_t pendingBlockCount() const;
    std::size_t timerCount() const;

private:
    // Runs one block or one due timer; returns false when nothing was due.
    bool runOne();
    // Waits until `deadline`, the next timer or new work, whichever is first.
    void waitUntil(Clock::time_point deadline);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::thread::id owner_;
    // Bumped by every perform and addTimer, so that a waiting loop wakes for both.
    std::uint64_t changes_ = 0;
};
