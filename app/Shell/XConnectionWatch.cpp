/*
 * Bridges a blocking poll on a descriptor to callbacks on the main run loop. The thread polls,
 * queues one block and sleeps on a condition variable until the block has run or the watch stops.
 * The state is shared by the thread, the queued block and the watch, and its mutex guards the
 * flags that pass between them.
 */
#include "app/Shell/XConnectionWatch.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Held by shared_ptr, so a block still queued on the main loop can look at it after the watch is
// destroyed.
struct XConnectionWatch::State {
    int fd = -1;
    int wake = -1;
    std::function<void()> onReadable;
    std::mutex mutex;
    std::condition_variable handled;
    bool waiting = false;
    bool stop = false;
};

XConnectionWatch::XConnectionWatch(int fileDescriptor, std::function<void()> onReadable)
    : state_(std::make_shared<State>()) {
    state_->fd = fileDescriptor;
    state_->wake = ::eventfd(0, EFD_CLOEXEC);
    state_->onReadable = std::move(onReadable);
    thread_ = std::thread([state = state_] {
        pthread_setname_np(pthread_self(), "x connection");
        while (true) {
            pollfd fds[2] = {{state->fd, POLLIN, 0}, {state->wake, POLLIN, 0}};
            // A timeout returns 0 and falls through to the pump below. Without an eventfd only the
            // connection is polled, and a stop is then noticed at the next timeout, at most about
            // a second later.
            const int ready = ::poll(fds, state->wake >= 0 ? 2 : 1, kIdlePumpMilliseconds);
            std::unique_lock lock(state->mutex);
            if (state->stop) return;
            if (ready < 0) continue;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // The connection is gone: one last pump lets the window see it, then the watch rests.
                state->stop = true;
            }
            state->waiting = true;
            RunLoop::main().perform([state] {
                std::unique_lock inner(state->mutex);
                // The destructor clears waiting, which is how a block that runs late knows it has
                // been cancelled.
                const bool stopped = !state->waiting;
                inner.unlock();
                if (!stopped && state->onReadable) state->onReadable();
                inner.lock();
                state->waiting = false;
                state->handled.notify_all();
            });
            if (state->stop) return;
            // The descriptor stays readable until the main loop has read from it, so polling again
            // at once would queue block after block. The wait releases the mutex, which the block
            // needs.
            state->handled.wait(lock, [&] { return !state->waiting || state->stop; });
            if (state->stop) return;
        }
    });
}

XConnectionWatch::~XConnectionWatch() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        // A pump still queued on the main loop finds nothing to do.
        state_->waiting = false;
        state_->onReadable = nullptr;
    }
    state_->handled.notify_all();
    // Ends a poll in progress, so the join below need not wait for the timeout.
    if (state_->wake >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(state_->wake, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    // Closed only after the join, because the thread polls this descriptor until it ends.
    if (state_->wake >= 0) ::close(state_->wake);
}
