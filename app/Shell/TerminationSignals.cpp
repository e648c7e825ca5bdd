/*
 * Turns SIGINT and SIGTERM into a flag plus a wake-up of the main run loop. The handler sets the
 * flag and writes to a pipe, and a detached thread blocked on the pipe's other end does the run
 * loop call, which a signal handler could not make safely.
 */
#include "app/Shell/TerminationSignals.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> stopRequested{false};
int wakePipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal) {
    // exchange returns the earlier value, so only the first signal passes on; a second SIGINT (2)
    // exits with 130, a second SIGTERM (15) with 143.
    if (stopRequested.exchange(true)) _exit(128 + signal);
    const char byte = 1;
    // write may change errno under the code the signal interrupted, so it is put back afterwards.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

namespace TerminationSignals {

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The pipe comes before the handlers because they write to it; if it cannot be made, the
    // signals keep their previous handling.
    if (::pipe2(wakePipe, O_CLOEXEC) != 0) return;
    RunLoop* mainLoop = &RunLoop::main();
    std::thread([mainLoop] {
        char byte = 0;
        while (true) {
            const ssize_t got = ::read(wakePipe[0], &byte, 1);
            // The block is empty because queuing it is enough to wake the loop.
            if (got == 1) mainLoop->perform([] {});
            else if (got < 0 && errno == EINTR) continue;
            else return;
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool requested() noexcept { return stopRequested.load(); }

} // namespace TerminationSignals
