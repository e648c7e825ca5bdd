#pragma once

// Opening a client of the JACK server the process would reach ($JACK_DEFAULT_SERVER, else
// the default one), without ever starting a server.

#include <jack/jack.h>

namespace platform {

// A client named `name`, or null when the server cannot be reached or keeps refusing. A
// server that is there can still refuse a client while the machine is busy (its set-up with
// the client times out): then it is asked again a few times, a while apart, so that a busy
// server is not taken for none. Only a server that cannot be reached at all ends the asking at
// once. Control thread.
jack_client_t* openJackClientPatiently(const char* name);

} // namespace platform
