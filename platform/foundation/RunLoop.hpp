#pragma once

#include "platform/foundation/LoopClock.hpp"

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

    // Number of blocks waiting and timers scheduled. Any thread.
    std::size_t pendingBlockCount() const;
    std::size_t timerCount() const;

private:
    friend class VirtualClock;

    // A delayed perform: its name and the one-shot timer that runs it.
    struct PerformRequest {
        const void* target;
        std::string selector;
        std::weak_ptr<Timer> timer;
    };

    // Runs one block or one due timer; returns false when nothing was due.
    bool runOne();
    // Waits until `deadline`, the next timer or new work, whichever is first; under a
    // virtual clock until new work, an advance or `realDeadline`.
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
    std::thread::id owner_;
    // Bumped by every perform, addTimer and clock change, so that a waiting loop wakes for each.
    std::uint64_t changes_ = 0;
};
