/*
 * Repeats a handler by queuing one delayed request at a time: `every` makes the first call and the
 * first request, and `update` then calls the handler and queues the next.
 */
#include "framework/UserInterface/VLPlaygroundLoop.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <cmath>

std::shared_ptr<VLPlaygroundLoop> VLPlaygroundLoop::every(double seconds, Handler handler) {
    std::shared_ptr<VLPlaygroundLoop> loop(new VLPlaygroundLoop(seconds, std::move(handler)));
    if (loop->internalHandler_) loop->internalHandler_();
    if (!(std::isfinite(seconds) && seconds > 0)) {
        VLLog("Playground loop period", seconds, "is not a finite positive number of seconds; not repeating");
        return loop;
    }
    loop->scheduleNext();
    return loop;
}

std::shared_ptr<VLPlaygroundLoop> VLPlaygroundLoop::frequency(double hertz, Handler handler) {
    // 2 hertz becomes 0.5 seconds; 0 hertz becomes infinity, which `every` answers with a single
    // call.
    return every(1.0 / hertz, std::move(handler));
}

void VLPlaygroundLoop::scheduleNext() {
    // The pending request holds the loop, so it lives for as long as it repeats.
    RunLoop::current().performAfterDelay(this, "update", duration_, [self = shared_from_this()] { self->update(); });
}

void VLPlaygroundLoop::update() {
    if (internalHandler_) internalHandler_();
    // Queued after the handler returns, so slow calls cannot pile up.
    scheduleNext();
}
