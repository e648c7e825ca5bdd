#pragma once

// Opening a client of the JACK server the process would reach ($JACK_DEFAULT_SERVER, else
// the default one), without ever starting a server.

#include <jack/jack.h>

namespace platform {

// Held while JACK clients open. libjack puts the socket on which a client hears its server at a
// path made of the client's name and the user only, not the server's, so two processes of one
// user that open clients of one name on two servers at the same moment can take each other's
// socket: a client then fails to open, or opens deaf to its server's notices (ports that come
// later, connections). This system's processes open their clients one at a time under a file
// lock they share; a holder that keeps it over ten seconds (a process stopped in a debugger) is
// waited for no longer. Control thread.
class JackClientOpeningLock {
public:
    JackClientOpeningLock();
    ~JackClientOpeningLock();
    JackClientOpeningLock(const JackClientOpeningLock&) = delete;
    JackClientOpeningLock& operator=(const JackClientOpeningLock&) = delete;

private:
    int file_ = -1;
};

// A client named `name`, or null when the server cannot be reached or keeps refusing. A
// server that is there can still refuse a client while the machine is busy (its set-up with
// the client times out): then it is asked again a few times, a while apart, so that a busy
// server is not taken for none. Only a server that cannot be reached at all ends the asking at
// once. Each asking holds the opening lock. Control thread.
jack_client_t* openJackClientPatiently(const char* name);

} // namespace platform
