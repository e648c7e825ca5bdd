/*
 * Turns every way of queueing work into a call on one run loop: immediate blocks go through
 * `perform`, delayed ones become timers. The main queue borrows the main loop and has no thread;
 * other queues own a worker whose loop and stop flag sit in shared state. That state is held by
 * both the queue and the thread.
 */
#include "platform/foundation/DispatchQueue.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Timer.hpp"

#include <future>
#include <pthread.h>
#include <utility>

struct DispatchQueue::WorkerState {
    RunLoop loop;
    std::atomic<bool> stop{false};
};

// The main and global queues live for the whole process: worker threads (a player node's,
// an export's) may still post to them while static objects are destroyed at exit.
std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static const auto* queue = new std::shared_ptr<DispatchQueue>(new DispatchQueue("main", MainTag{}));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static const auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>("global"));
    return *queue;
}

DispatchQueue::DispatchQueue(std::string label, MainTag) : label_(std::move(label)), loop_(&RunLoop::main()) {}

DispatchQueue::DispatchQueue(std::string label)
    : label_(std::move(label)), worker_(std::make_shared<WorkerState>()) {
    loop_ = &worker_->loop;
    std::promise<void> started;
    auto ready = started.get_future();
    // Thread names hold at most 15 characters.
    thread_ = std::thread([state = worker_, name = label_.substr(0, 15), &started] {
        state->loop.adoptCurrentThread();
        pthread_setname_np(pthread_self(), name.c_str());
        started.set_value();
        while (!state->stop) state->loop.runUntil([&] { return state->stop.load(); }, 3600);
        state->loop.runPending();
    });
    // The worker signals through a reference to the local `started`, so the constructor must wait;
    // it returns only once the loop has been adopted by its thread.
    ready.wait();
}

DispatchQueue::~DispatchQueue() {
    if (!thread_.joinable()) return;
    // A thread cannot join itself, so the worker is detached; its own `state` reference keeps the
    // loop alive until it ends.
    if (thread_.get_id() == std::this_thread::get_id()) {
        worker_->stop = true;
        thread_.detach();
        return;
    }
    auto state = worker_;
    // Stopping through a queued block places the stop behind the work already queued.
    loop_->perform([state] { state->stop = true; });
    thread_.join();
}

void DispatchQueue::async(std::function<void()> block) { loop_->perform(std::move(block)); }

void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item) {
    if (!item) return;
    // The item is held until its turn, and cancellation is checked only then.
    loop_->perform([item] { item->perform(); });
}

void DispatchQueue::asyncAfter(double delaySeconds, std::function<void()> block) {
    loop_->addTimer(Timer::make(delaySeconds, false, [block = std::move(block)](Timer&) { block(); }));
}

void DispatchQueue::asyncAfter(double delaySeconds, std::shared_ptr<DispatchWorkItem> item) {
    if (!item) return;
    asyncAfter(delaySeconds, [item] { item->perform(); });
}

void DispatchQueue::sync(const std::function<void()>& block) {
    // Waiting here would deadlock: this thread is the one that must run the block.
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    loop_->perform([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

bool DispatchQueue::isCurrent() const noexcept { return loop_->isCurrent(); }
