/*
 * Counts xruns through a JACK client named after the process id. If opening or activating it
 * fails, client_ stays null and the destructor does nothing.
 */
#include "support/JackXrunWatch.hpp"

#include <jack/jack.h>

#include <unistd.h>

namespace testkit {

JackXrunWatch::JackXrunWatch() {
    const std::string name = "xrunwatch" + std::to_string(::getpid());
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_) return;
    // Registered before activation, as JACK requires; the count is atomic because JACK calls back
    // on its own thread.
    jack_set_xrun_callback(client_, &JackXrunWatch::xrun, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackXrunWatch::~JackXrunWatch() {
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
}

int JackXrunWatch::xrun(void* self) {
    static_cast<JackXrunWatch*>(self)->count_.fetch_add(1);
    return 0;
}

} // namespace testkit
