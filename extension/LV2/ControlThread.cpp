#include "extension/LV2/ControlThread.hpp"

#include "platform/coremidi/MIDIServer.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"

#include <future>
#include <mutex>

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<ControlThread>& sharedThread() {
    static std::weak_ptr<ControlThread> thread;
    return thread;
}

// A loop waits at most this long before looking at the stop flag again.
constexpr double kStopCheckSeconds = 0.25;

} // namespace

std::shared_ptr<ControlThread> ControlThread::acquire() {
    // The plug-in plays only what its host sends it: inside a host's process the framework's
    // MIDI service keeps to its in-process bus and opens none of the machine's transports.
    static std::once_flag midiChosen;
    std::call_once(midiChosen, [] { platform::MIDIServer::useBackend(platform::MIDIBackendKind::inProcess); });
    std::lock_guard lock(sharedMutex());
    if (auto running = sharedThread().lock()) return running;
    std::shared_ptr<ControlThread> thread(new ControlThread());
    sharedThread() = thread;
    return thread;
}

ControlThread::ControlThread() {
    std::promise<void> adopted;
    auto ready = adopted.get_future();
    thread_ = std::thread([this, &adopted] {
        Thread::adoptMainThread();
        adopted.set_value();
        loop();
    });
    ready.wait();
}

ControlThread::~ControlThread() {
    stopping_ = true;
    RunLoop::main().perform([] {});
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

void ControlThread::loop() {
    while (!stopping_) RunLoop::main().runUntil([this] { return stopping_.load(); }, kStopCheckSeconds);
    // Work queued before the stop still runs, so that a waiting caller is released.
    RunLoop::main().runPending();
}

void ControlThread::run(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    RunLoop::main().perform([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

bool ControlThread::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    return RunLoop::main().runUntil(condition, timeoutSeconds);
}

bool ControlThread::isCurrent() const noexcept { return thread_.get_id() == std::this_thread::get_id(); }
