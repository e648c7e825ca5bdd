#pragma once

// A callback that the render thread (and other callers) may be calling while a control
// thread replaces it. The new callback is published by an atomic exchange; the one it
// replaces is kept by the slot and freed on the control thread once no call is in
// progress, at a later replacement or with the slot. Calling allocates, locks and waits
// for nothing.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class Signature>
class RenderCallbackSlot;

template <class... Args>
class RenderCallbackSlot<void(Args...)> {
public:
    using Function = std::function<void(Args...)>;

    RenderCallbackSlot() = default;
    ~RenderCallbackSlot() { delete current_.load(); }
    RenderCallbackSlot(const RenderCallbackSlot&) = delete;
    RenderCallbackSlot& operator=(const RenderCallbackSlot&) = delete;

    // Installs `function` (empty: none) in place of the current one. Control thread.
    void set(Function function) {
        std::unique_ptr<Function> fresh = function ? std::make_unique<Function>(std::move(function)) : nullptr;
        std::lock_guard lock(setMutex_);
        std::unique_ptr<Function> old(current_.exchange(fresh.release()));
        if (old) retired_.push_back(std::move(old));
        // A caller that starts after the exchange sees the new callback; once none is inside
        // a call, no one can still be using a retired one.
        if (calls_.load() == 0) retired_.clear();
    }

    // Whether a callback is installed. Any thread.
    bool isSet() const noexcept { return current_.load() != nullptr; }

    // Calls the installed callback; false when there is none. Any thread, the render thread too.
    bool call(Args... args) const noexcept {
        calls_.fetch_add(1);
        const Function* function = current_.load();
        if (function) (*function)(args...);
        calls_.fetch_sub(1);
        return function != nullptr;
    }

private:
    std::atomic<Function*> current_{nullptr};
    mutable std::atomic<int> calls_{0};
    std::mutex setMutex_; // serialises replacements
    std::vector<std::unique_ptr<Function>> retired_;
};
