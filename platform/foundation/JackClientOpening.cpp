#include "platform/foundation/JackClientOpening.hpp"

#include <chrono>
#include <thread>

namespace platform {

jack_client_t* openJackClientPatiently(const char* name, jack_status_t* status) {
    constexpr int kAttempts = 4;
    jack_status_t answer{};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        answer = {};
        if (jack_client_t* client = ::jack_client_open(name, JackNoStartServer, &answer)) {
            if (status) *status = answer;
            return client;
        }
        if (answer & JackServerFailed) break;
    }
    if (status) *status = answer;
    return nullptr;
}

} // namespace platform
