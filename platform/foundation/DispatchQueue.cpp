#include "platform/foundation/DispatchQueue.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Timer.hpp"

#include <future>
#include <pthread.h>
#include <utility>

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static const std::shared_ptr<DispatchQueue> queue(new DispatchQueue("main", MainTag{}));
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static const std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>("global");
    return queue;
}

DispatchQueue::DispatchQueue(std::string label, MainTag) : label_(std::move(label)), loop_(&RunLoop::main()) {}

DispatchQueue::DispatchQueue(std::string label) : label_(std::move(label)), ownLoop_(std::make_shared<RunLoop>()) {
    loop_ = ownLoop_.get();
    std::promise<void> started;
    auto ready = started.get_future();
    worker_ = std::thread([this, &started] {
        loop_->adoptCurrentThread();
        // Thread names hold at most 15 characters.
        pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
        started.set_value();
        while (!stop_) loop_->runUntil([this] { return stop_.load(); }, 3600);
        loop_->runPending();
    });
    ready.wait();
}

DispatchQueue::~DispatchQueue() {
    if (!worker_.joinable()) return;
    loop_->perform([this] { stop_ = true; });
    worker_.join();
}

void DispatchQueue::async(std::function<void()> block) { loop_->perform(std::move(block)); }

void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item) {
    if (!item) return;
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
