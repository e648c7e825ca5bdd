/*
 * Renders a cycle in pieces, so that an event inside it takes effect exactly between two frames.
 */
#include "framework/core/DSPKernel.hpp"

#include "framework/core/RenderEventDispatch.hpp"

void DSPKernel::processWithEvents(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                                  const AURenderEvent* events) noexcept {
    if (frameCount == 0) return;
    std::int64_t now = timestamp ? static_cast<std::int64_t>(timestamp->mSampleTime) : 0;
    std::uint32_t remaining = frameCount;
    const AURenderEvent* event = events;
    while (event != nullptr) {
        std::int64_t segment = event->head.eventSampleTime - now;
        if (segment < 0) segment = 0;
        if (segment > static_cast<std::int64_t>(remaining)) segment = remaining;
        // With 512 frames from time 1000 and an event at 1100, this renders 100 frames at offset 0
        // and the last call renders 412 at offset 100. A late event gives segment 0 and is handled
        // at once.
        if (segment != 0) {
            process(static_cast<std::uint32_t>(segment), frameCount - remaining);
            remaining -= static_cast<std::uint32_t>(segment);
            now += segment;
        }
        if (event->head.eventSampleTime > now) return; // past the cycle's end
        do {
            handleOneEvent(event);
            event = event->head.next;
        } while (event != nullptr && event->head.eventSampleTime == now);
        // An event at exactly the cycle's end has been handled by now; going on could call
        // `process` with 0 frames.
        if (remaining == 0) return;
    }
    process(remaining, frameCount - remaining);
}

void DSPKernel::handleOneEvent(const AURenderEvent* event) noexcept { dispatchRenderEvent(*this, event); }
