#pragma once

#include "platform/foundation/DispatchWorkItem.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class RunLoop;

// A serial queue of work: blocks run one after another in the order queued.
// The main queue runs its work on the main run loop (so only while the main thread
// pumps it); every other queue runs a worker thread of its own with its own run
// loop. `async`, `asyncAfter` and `sync` may be called from any thread except the
// render thread.
class DispatchQueue {
public:
    // The queue of the main thread.
    static std::shared_ptr<DispatchQueue> main();

    // A shared background queue, created on first use.
    static std::shared_ptr<DispatchQueue> global();

    // A new serial queue with a worker thread named after `label`.
    explicit DispatchQueue(std::string label);
    // Runs the blocks already queued, drops delayed ones not yet due, then ends the worker.
    // Destroyed from one of its own blocks, it lets the worker finish after that block.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const noexcept { return label_; }

    // Queues `block`.
    void async(std::function<void()> block);
    void async(std::shared_ptr<DispatchWorkItem> item);

    // Queues `block` to run `delaySeconds` from now, as the `LoopClock` reads time.
    void asyncAfter(double delaySeconds, std::function<void()> block);
    void asyncAfter(double delaySeconds, std::shared_ptr<DispatchWorkItem> item);

    // Runs `block` on the queue and waits for it. Called on the queue itself, the
    // block runs at once. Called for the main queue from another thread, it waits
    // until the main thread pumps the main loop.
    void sync(const std::function<void()>& block);

    // True when the calling thread is this queue's thread.
    bool isCurrent() const noexcept;

private:
    struct MainTag {};
    DispatchQueue(std::string label, MainTag);

    // What the worker thread shares with the queue; it outlives the queue when the
    // queue is destroyed from one of its own blocks.
    struct WorkerState;

    std::string label_;
    std::shared_ptr<WorkerState> worker_;
    RunLoop* loop_ = nullptr;
    std::thread thread_;
};
