#pragma once

#include "framework/core/Operations/VLOperationGenerator.hpp"

#include <cstdint>
#include <functional>
#include <memory>

// An operation generator that calls a handler on the main run loop every `duration` seconds
// while it is started and pulled, and outputs silence on two channels. The render thread only
// queues the call (a bounded lock-free queue that the main run loop drains); the handler is
// read when the call runs, and a function released meanwhile is skipped. Control thread.
class VLPeriodicFunction : public VLOperationGenerator {
public:
    using Handler = std::function<void()>;

    // Calls every `seconds` (not finite or at most 0: every second).
    static std::shared_ptr<VLPeriodicFunction> create(double seconds, Handler handler);
    // Calls `frequency` times a second (not finite or at most 0: once a second).
    static std::shared_ptr<VLPeriodicFunction> createWithFrequency(double frequency, Handler handler);
    ~VLPeriodicFunction() override;

    double duration() const noexcept { return duration_; }
    const Handler& handler() const noexcept { return internalHandler_; }
    void setHandler(Handler handler) { internalHandler_ = std::move(handler); }
    const std::shared_ptr<VLCustomUgen>& triggerFunctionUgen() const noexcept { return triggerFunctionUgen_; }

    // Runs the calls the render thread has queued. Main thread.
    static void drainPendingCalls();

private:
    VLPeriodicFunction() = default;

    Handler internalHandler_ = [] {};
    double duration_ = 1.0;
    std::uint64_t id_ = 0;
    std::shared_ptr<VLCustomUgen> triggerFunctionUgen_;
};
