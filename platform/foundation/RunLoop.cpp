#include "platform/foundation/RunLoop.hpp"

#include "platform/foundation/Thread.hpp"
#include "platform/foundation/Timer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

thread_local RunLoop* currentLoop = nullptr;
thread_local std::unique_ptr<RunLoop> ownedLoop;

RunLoop::Clock::time_point deadlineAfter(double seconds) {
    const auto now = RunLoop::Clock::now();
    if (!(seconds > 0)) return now;
    if (seconds > 1e9) return RunLoop::Clock::time_point::max();
    return now + std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop(); // lives for the whole process
    return *loop;
}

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

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() {
    if (currentLoop == this) currentLoop = nullptr;
}

void RunLoop::adoptCurrentThread() {
    currentLoop = this;
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool RunLoop::isCurrent() const noexcept {
    if (this == &main()) return Thread::isMainThread();
    return currentLoop == this;
}

void RunLoop::perform(std::function<void()> block) {
    // Notified under the lock: the loop may be gone as soon as the lock is released.
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
    ++changes_;
    wake_.notify_all();
}

void RunLoop::addTimer(std::shared_ptr<Timer> timer) {
    if (!timer) return;
    std::lock_guard lock(mutex_);
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) timers_.push_back(std::move(timer));
    ++changes_;
    wake_.notify_all();
}

bool RunLoop::runOne() {
    std::function<void()> block;
    std::shared_ptr<Timer> dueTimer;
    std::vector<std::shared_ptr<Timer>> dropped;
    const auto now = Clock::now();
    {
        std::lock_guard lock(mutex_);
        // Invalidated timers leave the loop first, so their blocks are released here.
        auto keep = std::stable_partition(timers_.begin(), timers_.end(),
                                          [](const std::shared_ptr<Timer>& t) { return t->isValid(); });
        dropped.assign(keep, timers_.end());
        timers_.erase(keep, timers_.end());
        if (!blocks_.empty()) {
            block = std::move(blocks_.front());
            blocks_.pop_front();
        } else {
            auto earliest = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if ((*it)->fireDate() <= now && (earliest == timers_.end() || (*it)->fireDate() < (*earliest)->fireDate()))
                    earliest = it;
            }
            if (earliest != timers_.end()) dueTimer = *earliest;
        }
    }
    for (auto& timer : dropped) timer->releaseBlock();
    if (block) {
        block();
        return true;
    }
    if (dueTimer) {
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

void RunLoop::waitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!blocks_.empty()) return;
    auto wakeAt = deadline;
    for (const auto& timer : timers_) {
        if (timer->isValid()) wakeAt = std::min(wakeAt, timer->fireDate());
    }
    if (wakeAt <= Clock::now()) return;
    const auto seen = changes_;
    wake_.wait_until(lock, wakeAt, [this, seen] { return changes_ != seen; });
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    while (true) {
        if (condition && condition()) return true;
        if (runOne()) continue;
        if (Clock::now() >= deadline) break;
        waitUntil(deadline);
    }
    return condition && condition();
}

void RunLoop::runFor(double seconds) { runUntil(nullptr, seconds); }

std::size_t RunLoop::runPending() {
    std::size_t queued;
    {
        std::lock_guard lock(mutex_);
        queued = blocks_.size();
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < queued; ++i) {
        std::function<void()> block;
        {
            std::lock_guard lock(mutex_);
            if (blocks_.empty()) break;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
        ++count;
    }
    // Timers due now; each fires at most once per call.
    std::vector<std::shared_ptr<Timer>> timers;
    {
        std::lock_guard lock(mutex_);
        timers = timers_;
    }
    const auto now = Clock::now();
    for (auto& timer : timers) {
        if (!timer->isValid() || timer->fireDate() > now) continue;
        ++count;
        if (!timer->fireFromLoop(now)) timer->invalidate();
    }
    std::vector<std::shared_ptr<Timer>> dropped;
    {
        std::lock_guard lock(mutex_);
        auto keep = std::stable_partition(timers_.begin(), timers_.end(),
                                          [](const std::shared_ptr<Timer>& t) { return t->isValid(); });
        dropped.assign(keep, timers_.end());
        timers_.erase(keep, timers_.end());
    }
    for (auto& timer : dropped) timer->releaseBlock();
    return count;
}

std::size_t RunLoop::pendingBlockCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

std::size_t RunLoop::timerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& t) { return t->isValid(); }));
}
