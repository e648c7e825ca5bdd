/*
 * Sorts each entry by calling thread: off the render thread `deliver` runs at once, on it the
 * entry waits in the queue until the signal makes the main loop call `pump`. Both routes end in
 * `deliver`, which prints, calls the work function or builds the user info and posts. Order holds
 * among queued entries only; one delivered at once can overtake those still waiting.
 */
#include "app/Audio/NotificationRelay.hpp"

#include "app/Audio/BaseParameter.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <cstdio>

NotificationRelay::NotificationRelay(std::shared_ptr<NotificationCenter> center, std::any object,
                                     std::vector<std::string> names, std::function<void(const Entry&)> work)
    : center_(std::move(center)), object_(std::move(object)), names_(std::move(names)), work_(std::move(work)) {
    // The signal's block reaches the relay through this raw pointer only while the main loop
    // holds the signal; the destructor removes it first.
    signal_ = std::make_shared<RunLoopSignal>([this] { pump(); });
    RunLoop::main().addSignal(signal_);
}

NotificationRelay::~NotificationRelay() { RunLoop::main().removeSignal(*signal_); }

void NotificationRelay::post(std::uint8_t nameIndex, Payload payload, std::uint8_t byte, float number) {
    // The two data bytes stay 0 here, so a `controller` payload with real values has to go through
    // `perform` as a full entry.
    perform({Work::post, nameIndex, payload, byte, number});
}

void NotificationRelay::perform(const Entry& entry) {
    if (!platform::isRenderThread()) {
        deliver(entry);
        return;
    }
    // A full queue is drained too: the signal goes up whether or not the entry fitted.
    (void)queue_.push(entry);
    signal_->raise();
}

void NotificationRelay::pump() {
    while (auto entry = queue_.pop()) deliver(*entry);
}

void NotificationRelay::deliver(const Entry& entry) {
    if (entry.work == Work::print) {
        // An index past the names prints nothing, as it posts nothing further down.
        if (entry.nameIndex < names_.size()) {
            std::fputs((names_[entry.nameIndex] + "\n").c_str(), stdout);
            std::fflush(stdout);
        }
        return;
    }
    // Modulation, bend, refused-value and sound-loading entries go whole to the work function;
    // with none set they are dropped.
    if (entry.work != Work::post) {
        if (work_) work_(entry);
        return;
    }
    if (entry.nameIndex >= names_.size()) return;
    NotificationUserInfo info;
    switch (entry.payload) {
    case Payload::none: break;
    case Payload::key: info["key"] = entry.byte; break;
    case Payload::pitchBend: info["pitchBend"] = entry.number; break;
    case Payload::modwheel: info["modwheel"] = entry.byte; break;
    // The step index travels as a float and is turned back into an integer for observers: 7.0
    // arrives as 7.
    case Payload::beatPosition: info["beatPosition"] = static_cast<std::int64_t>(entry.number); break;
    case Payload::controller:
        info["channel"] = entry.byte;
        info["controller"] = entry.data1;
        info["value"] = entry.data2;
        break;
    case Payload::parameter:
        info["normalized"] = entry.number;
        info["param"] = static_cast<BaseParameter>(entry.byte);
        break;
    }
    center_->post(names_[entry.nameIndex], object_, std::move(info));
}
