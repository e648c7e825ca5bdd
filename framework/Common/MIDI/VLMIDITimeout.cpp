/*
 * Pairs each piece of work with a delayed call on the main run loop that a success withdraws. The
 * arming step always travels through the main queue, while cancelling and the callbacks go through
 * onOwnThread, which either queues them there too or runs them on the caller's thread. Queued
 * blocks lock a weak reference before they touch the object, and the callbacks are shared between
 * threads under one mutex.
 */
#include "framework/Common/MIDI/VLMIDITimeout.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RunLoop.hpp"

namespace {
constexpr const char* kTimeoutSelector = "messageTimeout";
}

std::shared_ptr<VLMIDITimeout> VLMIDITimeout::create(double timeoutInterval, bool onMainThread, Callback success,
                                                     Callback timeout) {
    // The constructor is private, so make_shared can't reach it; the shared_ptr is also what makes
    // weak_from_this work in the queued blocks.
    return std::shared_ptr<VLMIDITimeout>(
        new VLMIDITimeout(timeoutInterval, onMainThread, std::move(success), std::move(timeout)));
}

VLMIDITimeout::VLMIDITimeout(double timeoutInterval, bool onMainThread, Callback success, Callback timeout)
    : timeoutInterval_(timeoutInterval), mainThread_(onMainThread), onSuccess_(std::move(success)),
      onTimeout_(std::move(timeout)) {}

VLMIDITimeout::~VLMIDITimeout() { cancelPending(); }

VLMIDITimeout::Callback VLMIDITimeout::onSuccess() const {
    std::lock_guard lock(callbacksMutex_);
    // Returns a copy, so the callback runs after the lock is released and may itself replace the
    // callbacks without deadlock.
    return onSuccess_;
}

void VLMIDITimeout::setOnSuccess(Callback callback) {
    std::lock_guard lock(callbacksMutex_);
    onSuccess_ = std::move(callback);
}

VLMIDITimeout::Callback VLMIDITimeout::onTimeout() const {
    std::lock_guard lock(callbacksMutex_);
    return onTimeout_;
}

void VLMIDITimeout::setOnTimeout(Callback callback) {
    std::lock_guard lock(callbacksMutex_);
    onTimeout_ = std::move(callback);
}

// Requests are matched by object and selector, so this must use the same pair as perform.
void VLMIDITimeout::cancelPending() { RunLoop::main().cancelPreviousPerformRequests(this, kTimeoutSelector); }

void VLMIDITimeout::onOwnThread(std::function<void(VLMIDITimeout&)> work) {
    if (!mainThread_) {
        work(*this);
        return;
    }
    DispatchQueue::main()->async([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void VLMIDITimeout::perform(const std::function<void()>& block) {
    DispatchQueue::main()->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // The interval counts from when the main queue reaches this block, not from the call to
        // perform.
        RunLoop::main().performAfterDelay(self.get(), kTimeoutSelector, self->timeoutInterval_, [weak] {
            if (auto alive = weak.lock()) alive->messageTimeout();
        });
    });
    if (block) block();
}

void VLMIDITimeout::succeed() { mainthreadSuccessCall(); }

void VLMIDITimeout::mainthreadSuccessCall() {
    onOwnThread([](VLMIDITimeout& self) {
        // Comes before the disable check, so a disabled success still withdraws the time-outs.
        self.cancelPending();
        if (self.disableSuccess()) return;
        if (auto callback = self.onSuccess()) callback();
    });
}

void VLMIDITimeout::messageTimeout() {
    onOwnThread([](VLMIDITimeout& self) {
        // Read when the time-out is handled, so a change made after arming still counts.
        if (self.disableFailure()) return;
        if (auto callback = self.onTimeout()) callback();
    });
}
