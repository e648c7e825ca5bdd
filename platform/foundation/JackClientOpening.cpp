/*
 * Opens JACK clients one at a time across processes by holding an exclusive flock on a per-user
 * file during the opening, and asks again when a server refuses. If the file cannot be opened or
 * the wait runs out, file_ is -1 and the opening goes ahead without the lock.
 */
#include "platform/foundation/JackClientOpening.hpp"

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

JackClientOpeningLock::JackClientOpeningLock() {
    // Beside libjack's own sockets, one file per user.
    const std::string path = "/dev/shm/velora-jack-opening-" + std::to_string(::getuid()) + ".lock";
    file_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls without blocking, since a blocking flock could not keep to the deadline.
    while (::flock(file_, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(file_);
            file_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

JackClientOpeningLock::~JackClientOpeningLock() {
    if (file_ >= 0) ::close(file_); // closing the file lets the lock go
}

jack_client_t* openJackClientPatiently(const char* name) {
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Waits 100, 200 and 300 ms before the later tries; the lock is already released by then,
        // so other processes can open theirs.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        jack_status_t status{};
        jack_client_t* client = nullptr;
        {
            JackClientOpeningLock opening;
            client = ::jack_client_open(name, JackNoStartServer, &status);
        }
        if (client) return client;
        if (status & JackServerFailed) break;
    }
    return nullptr;
}

} // namespace platform
