#pragma once

#include <atomic>
#include <string>

typedef struct _jack_client jack_client_t;

namespace testkit {

// A client of the JACK server that counts the server's xruns. The test servers run
// asynchronously without real-time scheduling, so on a loaded machine a late client can
// miss a cycle and a recording loses it; a test that checks a recording's length or pitch
// repeats a take the server reported an xrun in. Control thread.
class JackXrunWatch {
public:
    JackXrunWatch();
    ~JackXrunWatch();
    JackXrunWatch(const JackXrunWatch&) = delete;
    JackXrunWatch& operator=(const JackXrunWatch&) = delete;

    // Whether the watch's client reached the server.
    bool connected() const noexcept { return client_ != nullptr; }
    // Xruns the server reported since the watch started or since the last `reset()`.
    int count() const noexcept { return count_.load(); }
    void reset() noexcept { count_.store(0); }

private:
    static int xrun(void* self);
    jack_client_t* client_ = nullptr;
    std::atomic<int> count_{0};
};

// How many takes a recording test tries before it gives up on getting one without an xrun.
inline constexpr int kJackTakes = 5;

} // namespace testkit
