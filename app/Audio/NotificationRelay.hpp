#pragma once

#include "platform/foundation/BoundedEventQueue.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Carries what the render thread may not do itself to the main queue: notifications (same
// names, object, user info and order) and the MIDI processing queue's work. The render thread
// fills a bounded lock-free queue and raises a signal of the main run loop, which drains the
// queue on its next pass; with nothing queued the main loop has nothing to wake for. Off the
// render thread everything happens at once on the calling thread.
class RunLoopSignal;

class NotificationRelay {
public:
    // The user-info shapes the engine posts. `parameter` carries "normalized" (the number) and
    // "param" (the `BaseParameter` whose raw value is the byte); `beatPosition` the step index
    // in the number; `controller` "channel" (the byte), "controller" and "value" (the two
    // data bytes).
    enum class Payload : std::uint8_t { none, key, pitchBend, modwheel, parameter, beatPosition, controller };
    // Main-queue work besides posting; `print` writes `names[nameIndex]` as a line on standard output.
    enum class Work : std::uint8_t { post, modWheel, pitchBend, refusedValue, loadSound, print };

    struct Entry {
        Work work = Work::post;
        std::uint8_t nameIndex = 0;
        Payload payload = Payload::none;
        std::uint8_t byte = 0;
        float number = 0;
        std::uint8_t data1 = 0;
        std::uint8_t data2 = 0;
    };

    // `names` are the notification names by index; `work` runs an entry's non-posting work on
    // the main thread. Control thread.
    NotificationRelay(std::shared_ptr<NotificationCenter> center, std::any object, std::vector<std::string> names,
                      std::function<void(const Entry&)> work);
    ~NotificationRelay();

    // Posts `names[nameIndex]` with the payload, now or (render thread) through the queue.
    void post(std::uint8_t nameIndex, Payload payload = Payload::none, std::uint8_t byte = 0, float number = 0);
    // Runs non-posting work now, or (render thread) through the queue.
    void perform(const Entry& entry);

    // Posts and runs everything queued, in order. Main thread.
    void pump();

    std::uint64_t droppedCount() const noexcept { return queue_.droppedCount(); }

private:
    void deliver(const Entry& entry);

    std::shared_ptr<NotificationCenter> center_;
    std::any object_;
    std::vector<std::string> names_;
    std::function<void(const Entry&)> work_;
    BoundedEventQueue<Entry, 256> queue_;
    std::shared_ptr<RunLoopSignal> signal_;
};
