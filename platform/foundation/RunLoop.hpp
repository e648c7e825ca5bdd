#pragma once

#include "platform/foundation/LoopClock.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class Timer;
class RunLoop;

// A mark any thread may set for a run loop without allocating, locking, waiting or calling into
// the kernel, the render thread included: `raise()` marks the signal, and each loop it was added
// to runs its block on its next pass, once for any number of raises before that pass. A loop
// that sleeps looks at its signals at its own rate (every few milliseconds), so nobody has to
// wake it. Make, add and remove it on any thread except the render thread; the block runs on the
// loop's thread.
class RunLoopSignal {
public:
    explicit RunLoopSignal(std::function<void()> block);
    RunLoopSignal(const RunLoopSignal&) = delete;
    RunLoopSignal& operator=(const RunLoopSignal&) = delete;

    // Marks the signal. Any thread.
    void raise() noexcept;
    bool isRaised() const noexcept { return raised_.load(std::memory_order_acquire); }

private:
    friend class RunLoop;
    // Clears the mark; true when it was set. The block runs after the mark is cleared, so a
    // raise while it runs brings another pass.
    bool take() noexcept { return raised_.exchange(false, std::memory_order_acq_rel); }

    std::atomic<bool> raised_{false};
    std::function<void()> block_;
};

// A thread's loop of work: blocks performed in the order they were queued, and
// timers that fire when due. Work only runs while the owning thread runs the loop;
// the program and tests pump it explicitly (`runUntil`, `runFor`, `runPending`).
// Due dates and time-outs read the `LoopClock`; under a virtual clock only an
// advance moves them closer (see `VirtualClock`). `perform`, `addTimer` and the
// delayed performs may be called from any thread except the render thread; the run
// methods only on the loop's own thread.
class RunLoop {
public:
    using Clock = LoopClock;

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

    // Runs `action` on this loop once `delaySeconds` have passed (0 or less: on the
    // next pass), filed under `target` and `selector` so that a cancel can withdraw
    // it. The target only names the request; `action` holds whatever it needs. Each
    // call files one more request: earlier ones stay pending. Any thread.
    void performAfterDelay(const void* target, std::string selector, double delaySeconds,
                           std::function<void()> action);

    // Withdraws every pending delayed perform of `target` filed under `selector`, or
    // under any selector; a withdrawn action never runs and is released on the loop's
    // next pass. An action already running finishes. Any thread.
    void cancelPreviousPerformRequests(const void* target, std::string_view selector);
    void cancelPreviousPerformRequests(const void* target);

    // Runs work until `condition` holds or `timeoutSeconds` pass, whichever is first;
    // returns the final value of `condition`. Checks the condition before waiting and
    // after every block and timer. Under a virtual clock the time-out passes when the
    // clock is advanced past it, or at the latest after the same span of real time,
    // so that a loop nobody advances cannot hang. Loop's thread.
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

    // Adds a signal (see `RunLoopSignal`); the loop holds it until it is removed. Any thread
    // except the render thread.
    void addSignal(std::shared_ptr<RunLoopSignal> signal);
    void removeSignal(const RunLoopSignal& signal);

    // Number of blocks waiting and timers scheduled. Any thread.
    std::size_t pendingBlockCount() const;
    std::size_t timerCount() const;
    // How many blocks, timer firings and signals this loop has run so far: an idle loop's
    // count stands still. Any thread.
    std::uint64_t workCount() const noexcept { return workCount_.load(std::memory_order_relaxed); }

private:
    friend class VirtualClock;

    // A delayed perform: its name and the one-shot timer that runs it.
    struct PerformRequest {
        const void* target;
        std::string selector;
        std::weak_ptr<Timer> timer;
    };

    // Runs one block, one raised signal or one due timer; returns false when nothing was due.
    bool runOne();
    // The first raised signal, if any. Called with `mutex_` held.
    std::shared_ptr<RunLoopSignal> raisedSignalLocked() const;
    // Waits until `deadline`, the next timer or new work, whichever is first; under a
    // virtual clock until new work, an advance or `realDeadline`; with signals, a few
    // milliseconds at most.
    void waitUntil(Clock::time_point deadline, std::chrono::steady_clock::time_point realDeadline);
    // The earliest date of a valid timer. Called with `mutex_` held.
    std::optional<Clock::time_point> earliestFireDateLocked() const;
    // The earliest date of a valid timer on this loop. Any thread.
    std::optional<Clock::time_point> nextFireDate() const;
    // Adds a timer and wakes the loop. Called with `mutex_` held.
    void addTimerLocked(std::shared_ptr<Timer> timer);
    // Invalidates the pending requests `matches` accepts, forgets finished ones and
    // wakes the loop. Called with `mutex_` held.
    template <class Match> void withdrawRequestsLocked(Match matches);
    // Tells every loop that the clock moved or changed, shifting each scheduled timer
    // by `shift` so that its remaining delay is kept. Any thread.
    static void clockDidChange(Clock::duration shift);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<PerformRequest> requests_;
    std::vector<std::shared_ptr<RunLoopSignal>> signals_;
    std::atomic<std::uint64_t> workCount_{0};
    std::thread::id owner_;
    // Bumped by every perform, addTimer and clock change, so that a waiting loop wakes for each.
    std::uint64_t changes_ = 0;
};
