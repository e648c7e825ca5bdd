/*
 * Runs a thread's queued blocks, raised signals and due timers, and sleeps while there are none.
 * Other threads add work under mutex_, bump changes_ and notify wake_, while a raise only sets a
 * mark. runUntil() alternates runOne(), which takes one piece of work, with waitUntil(), which
 * sleeps until something changes or a date comes; runPending() makes one bounded pass without
 * sleeping. Work runs after the mutex is released, so it may call back into its loop. A
 * process-wide registry lets a clock change reach the live loops.
 */
#include "platform/foundation/RunLoop.hpp"

#include "platform/foundation/Thread.hpp"
#include "platform/foundation/Timer.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <pthread.h>

namespace {

// How often a sleeping loop that holds signals looks at them, in real seconds: nobody wakes
// it for a raised signal, so a raise makes no call into the kernel.
constexpr double kSignalPollSeconds = 0.005;

// Not an owner: it may point at the main loop, an adopted loop or the one in ownedLoop.
thread_local RunLoop* currentLoop = nullptr;
// Holds the loop current() makes for a thread other than the main one; the thread's exit destroys
// it and so takes it off the registry.
thread_local std::unique_ptr<RunLoop> ownedLoop;

// Every live loop, so that a clock change reaches each of them.
struct LoopRegistry {
    // Lock order: clockDidChange() takes this mutex first and a loop's mutex_ second, so code
    // holding a loop's mutex_ must not take this one.
    std::mutex mutex;
    std::vector<RunLoop*> loops;
};

LoopRegistry& registry() {
    static LoopRegistry* loops = new LoopRegistry(); // outlives every loop
    return *loops;
}

} // namespace

// The block may be empty: both places that run it check first.
RunLoopSignal::RunLoopSignal(std::function<void()> block) : block_(std::move(block)) {}

// Several raises before a loop takes the mark leave one mark, so the block runs once for them. The
// release order publishes the raiser's earlier writes to a reader that acquires the mark.
void RunLoopSignal::raise() noexcept {
    // Only the mark: its loops look at it on every pass and, while they sleep, at their own
    // rate (see `waitUntil`).
    raised_.store(true, std::memory_order_release);
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop(); // lives for the whole process
    return *loop;
}

// An adopted or already found loop wins; otherwise the main thread gets the shared loop and
// another thread gets one of its own, made on first use.
RunLoop& RunLoop::current() {
    if (currentLoop) return *currentLoop;
    if (Thread::isMainThread()) {
        currentLoop = &main();
    } else {
        ownedLoop = std::make_unique<RunLoop>();
        currentLoop = ownedLoop.get();
    }
    currentLoop->owner_ = std::this_thread::get_id();
    return *currentLoop;
}

RunLoop::RunLoop() {
    std::lock_guard lock(registry().mutex);
    registry().loops.push_back(this);
}

RunLoop::~RunLoop() {
    {
        // This waits for a clockDidChange() in progress, which uses the raw pointers under the
        // same mutex, so a loop isn't destroyed while its dates are shifted.
        std::lock_guard lock(registry().mutex);
        auto& loops = registry().loops;
        loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
    }
    if (currentLoop == this) currentLoop = nullptr;
}

void RunLoop::adoptCurrentThread() {
    currentLoop = this;
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool RunLoop::isCurrent() const noexcept {
    // The main loop is judged by the thread, so the answer holds even before the main thread has
    // called current().
    if (this == &main()) return Thread::isMainThread();
    return currentLoop == this;
}

void RunLoop::perform(std::function<void()> block) {
    // Notified under the lock: the loop may be gone as soon as the lock is released.
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
    // The count, not the notification, ends a sleep: waitUntil() compares it with the value it
    // saw, so a spurious wake goes back to sleep.
    ++changes_;
    wake_.notify_all();
}

void RunLoop::addTimer(std::shared_ptr<Timer> timer) {
    if (!timer) return;
    std::lock_guard lock(mutex_);
    addTimerLocked(std::move(timer));
}

// The caller holds mutex_. A timer already present is not added twice, but the loop still wakes
// and works out its next date again.
void RunLoop::addTimerLocked(std::shared_ptr<Timer> timer) {
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(std::move(timer));
    ++changes_;
    wake_.notify_all();
}

void RunLoop::performAfterDelay(const void* target, std::string selector, double delaySeconds,
                                std::function<void()> action) {
    auto timer = Timer::make(delaySeconds, false, [action = std::move(action)](Timer&) {
        if (action) action();
    });
    std::lock_guard lock(mutex_);
    // Matches nothing on purpose: the call only sweeps out requests whose timers are gone or
    // invalid, so the list doesn't grow with every request that has fired.
    withdrawRequestsLocked([](const PerformRequest&) { return false; });
    // The request only observes the timer, which timers_ keeps alive. A second request with the
    // same target and selector is added beside the first, not in its place.
    requests_.push_back({target, std::move(selector), timer});
    addTimerLocked(std::move(timer));
}

void RunLoop::cancelPreviousPerformRequests(const void* target, std::string_view selector) {
    std::lock_guard lock(mutex_);
    // The target is compared as an address and never dereferenced; all matching requests go, not
    // just the first.
    withdrawRequestsLocked([&](const PerformRequest& r) { return r.target == target && r.selector == selector; });
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    std::lock_guard lock(mutex_);
    withdrawRequestsLocked([&](const PerformRequest& r) { return r.target == target; });
}

// The caller holds mutex_. Stale requests are dropped before the match is tried. A withdrawn timer
// is only invalidated here: it stays in timers_ until the loop's next pass removes it and releases
// its block.
template <class Match> void RunLoop::withdrawRequestsLocked(Match matches) {
    std::erase_if(requests_, [&](const PerformRequest& request) {
        auto timer = request.timer.lock();
        if (!timer || !timer->isValid()) return true;
        if (!matches(request)) return false;
        timer->invalidate();
        return true;
    });
    // A waiting loop wakes and releases the withdrawn actions now rather than at their dates.
    ++changes_;
    wake_.notify_all();
}

void RunLoop::addSignal(std::shared_ptr<RunLoopSignal> signal) {
    if (!signal) return;
    std::lock_guard lock(mutex_);
    if (std::find(signals_.begin(), signals_.end(), signal) == signals_.end()) signals_.push_back(std::move(signal));
    // A sleep begun without signals has no polling limit, so the loop must wake and start a new
    // sleep that polls.
    ++changes_;
    wake_.notify_all();
}

// No wake is needed for one signal fewer. A pass that has already copied the pointer may still run
// the signal's block after this returns.
void RunLoop::removeSignal(const RunLoopSignal& signal) {
    std::lock_guard lock(mutex_);
    std::erase_if(signals_, [&](const std::shared_ptr<RunLoopSignal>& s) { return s.get() == &signal; });
}

// The caller holds mutex_. The raised signal added first wins, and its mark stays set until the
// caller takes it.
std::shared_ptr<RunLoopSignal> RunLoop::raisedSignalLocked() const {
    for (const auto& signal : signals_)
        if (signal->isRaised()) return signal;
    return nullptr;
}

std::optional<RunLoop::Clock::time_point> RunLoop::earliestFireDateLocked() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& timer : timers_) {
        // Invalidated timers linger until the next pass and must not shorten the sleep.
        if (!timer->isValid()) continue;
        const auto date = timer->fireDate();
        if (!earliest || date < *earliest) earliest = date;
    }
    return earliest;
}

std::optional<RunLoop::Clock::time_point> RunLoop::nextFireDate() const {
    std::lock_guard lock(mutex_);
    return earliestFireDateLocked();
}

// The registry lock is held throughout, which keeps each loop alive while it is visited. A zero
// shift leaves the dates alone but still wakes the loops to compare them with the clock.
void RunLoop::clockDidChange(Clock::duration shift) {
    auto& loops = registry();
    std::lock_guard registryLock(loops.mutex);
    for (RunLoop* loop : loops.loops) {
        std::lock_guard lock(loop->mutex_);
        if (shift != Clock::duration::zero()) {
            for (auto& timer : loop->timers_) timer->shiftFireDate(shift);
        }
        ++loop->changes_;
        loop->wake_.notify_all();
    }
}

// Takes at most one piece of work: the oldest block, else a raised signal, else the timer with the
// earliest due date. Timers wait as long as blocks or signals are there.
bool RunLoop::runOne() {
    std::function<void()> block;
    std::shared_ptr<Timer> dueTimer;
    std::shared_ptr<RunLoopSignal> signal;
    std::vector<std::shared_ptr<Timer>> dropped;
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        // Invalidated timers leave the loop first, so their blocks are released here.
        auto keep = std::stable_partition(timers_.begin(), timers_.end(),
                                          [](const std::shared_ptr<Timer>& t) { return t->isValid(); });
        // Releasing a block can destroy captured objects that call back into the loop, so these
        // timers are carried out of the lock first.
        dropped.assign(keep, timers_.end());
        timers_.erase(keep, timers_.end());
        if (!blocks_.empty()) {
            block = std::move(blocks_.front());
            blocks_.pop_front();
        } else if (!(signal = raisedSignalLocked())) {
            auto earliest = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // The strict comparison lets the timer added first win a tie. With dates 3 s and 5
                // s ago, the one 5 s ago fires.
                if ((*it)->fireDate() <= now && (earliest == timers_.end() || (*it)->fireDate() < (*earliest)->fireDate()))
                    earliest = it;
            }
            if (earliest != timers_.end()) dueTimer = *earliest;
        }
    }
    for (auto& timer : dropped) timer->releaseBlock();
    if (block || signal || dueTimer) workCount_.fetch_add(1, std::memory_order_relaxed);
    if (block) {
        block();
        return true;
    }
    if (signal) {
        // Another loop sharing the signal may have taken the mark first; then the block is
        // skipped, but the result is still true, so runUntil() looks again before it sleeps.
        if (signal->take() && signal->block_) signal->block_();
        return true;
    }
    if (dueTimer) {
        // A false result means the timer is finished, so it leaves the list; otherwise it stays
        // for its next date.
        if (!dueTimer->fireFromLoop(now)) {
            {
                std::lock_guard lock(mutex_);
                timers_.erase(std::remove(timers_.begin(), timers_.end(), dueTimer), timers_.end());
            }
            dueTimer->releaseBlock();
        }
        return true;
    }
    return false;
}

void RunLoop::waitUntil(Clock::time_point deadline, std::chrono::steady_clock::time_point realDeadline) {
    std::unique_lock lock(mutex_);
    // Looked at again under the lock that perform() takes: a block queued since runOne() returned
    // is found here instead of being slept past.
    if (!blocks_.empty() || raisedSignalLocked()) return;
    auto wakeAt = deadline;
    if (const auto next = earliestFireDateLocked()) wakeAt = std::min(wakeAt, *next);
    if (wakeAt <= Clock::now()) return;
    const auto seen = changes_;
    // A virtual clock moves only when advanced, and every advance counts as a change.
    auto until = Clock::isVirtual() ? realDeadline : wakeAt;
    // Signals are looked at in real time, whatever the loop's clock.
    if (!signals_.empty())
        until = std::min(until, std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(kSignalPollSeconds)));
    // Waking early is harmless, as runUntil() just tries again. On a real clock with a timer due
    // in 2 s and a deadline in 10 s, the sleep lasts at most 2 s, or 5 ms if the loop holds a
    // signal.
    wake_.wait_until(lock, until, [this, seen] { return changes_ != seen || raisedSignalLocked(); });
}

// The condition is tested before each piece of work. Without one, the loop runs until the timeout
// and returns false.
bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline = Clock::deadline(Clock::now(), timeoutSeconds);
    // A virtual clock may stand still, so real time limits the run as well.
    const auto realDeadline = Clock::deadline(std::chrono::steady_clock::now(), timeoutSeconds);
    while (true) {
        if (condition && condition()) return true;
        if (runOne()) continue;
        // Reached only when no work was found, so work already waiting runs even with a timeout of
        // 0.
        if (Clock::now() >= deadline || std::chrono::steady_clock::now() >= realDeadline) break;
        waitUntil(deadline, realDeadline);
    }
    return condition && condition();
}

void RunLoop::runFor(double seconds) { runUntil(nullptr, seconds); }

std::size_t RunLoop::runPending() {
    std::size_t queued;
    {
        std::lock_guard lock(mutex_);
        // Fixes the number of blocks for this call: if two are queued and the first adds a third,
        // two run and the third waits for the next call.
        queued = blocks_.size();
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < queued; ++i) {
        std::function<void()> block;
        {
            std::lock_guard lock(mutex_);
            // A block may run this loop itself and use up the queue before the count is reached.
            if (blocks_.empty()) break;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
        ++count;
    }
    // Signals raised by now, each once.
    std::vector<std::shared_ptr<RunLoopSignal>> raised;
    {
        std::lock_guard lock(mutex_);
        for (const auto& signal : signals_)
            if (signal->isRaised()) raised.push_back(signal);
    }
    for (auto& signal : raised) {
        if (!signal->take()) continue;
        if (signal->block_) signal->block_();
        ++count;
    }
    // Timers due now; each fires at most once per call. Only the due ones are copied, so a
    // pass with nothing due allocates nothing.
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    bool anyInvalid = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& timer : timers_) {
            if (!timer->isValid()) anyInvalid = true;
            else if (timer->fireDate() <= now) due.push_back(timer);
        }
    }
    for (auto& timer : due) {
        // A block run earlier in this pass may have invalidated this timer or moved its date. Due
        // timers fire in the order they were added, not by date as in runOne().
        if (!timer->isValid() || timer->fireDate() > now) continue;
        ++count;
        // Marks a finished timer so that the partition below drops it.
        if (!timer->fireFromLoop(now)) timer->invalidate();
        anyInvalid = anyInvalid || !timer->isValid();
    }
    if (anyInvalid) {
        std::vector<std::shared_ptr<Timer>> dropped;
        {
            std::lock_guard lock(mutex_);
            auto keep = std::stable_partition(timers_.begin(), timers_.end(),
                                              [](const std::shared_ptr<Timer>& t) { return t->isValid(); });
            dropped.assign(keep, timers_.end());
            timers_.erase(keep, timers_.end());
        }
        for (auto& timer : dropped) timer->releaseBlock();
    }
    workCount_.fetch_add(count, std::memory_order_relaxed);
    return count;
}

std::size_t RunLoop::pendingBlockCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

std::size_t RunLoop::timerCount() const {
    std::lock_guard lock(mutex_);
    // Counts instead of taking the size, because invalidated timers stay in the list until a pass
    // removes them.
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& t) { return t->isValid(); }));
}
