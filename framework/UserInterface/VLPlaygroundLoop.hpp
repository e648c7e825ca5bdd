#pragma once

#include <functional>
#include <memory>

// Calls a handler over and over on the run loop of the thread that made it: once at
// once, then again a period after the end of each call. A loop lives and repeats for
// the rest of the process; there is no way to stop it. Main thread.
class VLPlaygroundLoop : public std::enable_shared_from_this<VLPlaygroundLoop> {
public:
    using Handler = std::function<void()>;

    // `init(every:handler:)`. A period that is not finite and positive is logged and
    // the handler runs once, without repeats.
    static std::shared_ptr<VLPlaygroundLoop> every(double seconds, Handler handler);
    // `init(frequency:handler:)`: the period 1 / `hertz`.
    static std::shared_ptr<VLPlaygroundLoop> frequency(double hertz, Handler handler);

    double duration() const noexcept { return duration_; }

    // Calls the handler and asks the run loop to call `update` again after the period.
    void update();

private:
    VLPlaygroundLoop(double seconds, Handler handler) : internalHandler_(std::move(handler)), duration_(seconds) {}
    void scheduleNext();

    Handler internalHandler_;
    double duration_;
};
