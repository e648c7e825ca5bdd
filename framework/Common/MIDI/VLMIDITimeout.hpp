#pragma once

// A restartable watchdog: `perform` runs the caller's work and arms a time-out on the main
// run loop; `succeed` disarms it and reports success. When the interval passes without a
// success, the time-out callback runs. With `onMainThread` set, cancelling and both
// callbacks run on the main thread through the main queue, in the order they were asked
// for, so a `succeed` followed by a `perform` always cancels before it schedules.
//
// Queued work holds the watchdog weakly: destroying it withdraws every pending time-out,
// and nothing of it runs afterwards.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class VLMIDITimeout : public std::enable_shared_from_this<VLMIDITimeout> {
public:
    using Callback = std::function<void()>;

    // Control thread (any thread but the render thread).
    static std::shared_ptr<VLMIDITimeout> create(double timeoutInterval, bool onMainThread, Callback success,
                                                 Callback timeout);
    ~VLMIDITimeout();
    VLMIDITimeout(const VLMIDITimeout&) = delete;
    VLMIDITimeout& operator=(const VLMIDITimeout&) = delete;

    // Any thread.
    Callback onSuccess() const;
    void setOnSuccess(Callback callback);
    Callback onTimeout() const;
    void setOnTimeout(Callback callback);
    bool disableSuccess() const noexcept { return disableSuccess_.load(); }
    void setDisableSuccess(bool disable) noexcept { disableSuccess_.store(disable); }
    bool disableFailure() const noexcept { return disableFailure_.load(); }
    void setDisableFailure(bool disable) noexcept { disableFailure_.store(disable); }
    double timeoutInterval() const noexcept { return timeoutInterval_; }
    bool mainThread() const noexcept { return mainThread_; }

    // Arms one more time-out (scheduled through the main queue), then runs `block` at once,
    // before returning. Any thread but the render thread.
    void perform(const std::function<void()>& block);
    // Same as `mainthreadSuccessCall`. Any thread but the render thread.
    void succeed();
    // Cancels every pending time-out, then runs the success callback unless it is disabled;
    // on the main thread when `mainThread` is set, else at once. Any thread but the render thread.
    void mainthreadSuccessCall();
    // Runs the time-out callback unless it is disabled; on the main thread when `mainThread`
    // is set, else at once. The main run loop calls it when a time-out falls due.
    void messageTimeout();

private:
    VLMIDITimeout(double timeoutInterval, bool onMainThread, Callback success, Callback timeout);
    // Runs `work` with this object on the main queue, or at once without `mainThread`.
    void onOwnThread(std::function<void(VLMIDITimeout&)> work);
    void cancelPending();

    const double timeoutInterval_;
    const bool mainThread_;
    mutable std::mutex callbacksMutex_;
    Callback onSuccess_;
    Callback onTimeout_;
    std::atomic<bool> disableSuccess_{false};
    std::atomic<bool> disableFailure_{false};
};
