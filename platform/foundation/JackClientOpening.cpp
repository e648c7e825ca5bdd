#include "platform/foundation/JackClientOpening.hpp"

#include <chrono>
#include <thread>

namespace platform {

jack_client_t* openJackClientPatiently(const char* name) {
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        jack_status_t status{};
        if (jack_client_t* client = ::jack_client_open(name, JackNoStartServer, &status)) return client;
        if (status & JackServerFailed) break;
    }
    return nullptr;
}

} // namespace platform
