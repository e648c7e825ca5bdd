#include "platform/foundation/JackClientOpening.hpp"

#include "support/JackAvailability.hpp"
#include "support/OwnJackServer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Opens, `attempts` times, a client named `name` on the server of JACK_DEFAULT_SERVER, which
// runs at `rate`; each must open on that server (its rate) and hear of the port it registers
// once active, as a program's MIDI client hears of a keyboard's port. What went wrong first;
// empty when nothing did.
std::string openAndListen(const char* name, int attempts, jack_nframes_t rate) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        jack_client_t* client = platform::openJackClientPatiently(name);
        if (!client) return "attempt " + std::to_string(attempt) + ": the client did not open";
        std::string failure;
        if (jack_get_sample_rate(client) != rate) {
            failure = "attempt " + std::to_string(attempt) + ": the client opened on the server at " +
                      std::to_string(jack_get_sample_rate(client)) + " Hz";
        } else {
            std::atomic<bool> heard{false};
            jack_set_port_registration_callback(
                client, [](jack_port_id_t, int registered, void* arg) {
                    if (registered) static_cast<std::atomic<bool>*>(arg)->store(true);
                },
                &heard);
            if (jack_activate(client) != 0 ||
                !jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0))
                failure = "attempt " + std::to_string(attempt) + ": the client did not activate or register its port";
            else if (!testkit::waitUntil([&] { return heard.load(); }, std::chrono::seconds(10)))
                failure = "attempt " + std::to_string(attempt) + ": the client never heard of its own port";
        }
        jack_client_close(client);
        if (!failure.empty()) return failure;
    }
    return {};
}

// The lines of a JACK server's log in which it could not reach or tell a client.
std::string unreachedClients(const std::string& log) {
    std::ifstream in(log);
    std::string found;
    for (std::string line; std::getline(in, line);)
        for (const char* sign : {"Cannot connect to client", "Cannot create new client", "Could not write notification"})
            if (line.find(sign) != std::string::npos) found += line + "\n";
    return found;
}

} // namespace

// Two processes of one user open clients of one name on two JACK servers at the same moment,
// over and over, as two copies of the program started together on two servers do. libjack puts
// the socket on which a client hears its server at a path made of the client's name and the
// user only, so without care each can take the other's: then a client fails to open, or opens
// deaf to its server's notices (a MIDI source registered later is never seen). Every client
// opens on its own server and hears it, and neither server ever fails to reach a client.
TEST(JackClientOpening, ClientsOfOneNameOpenedAtOnceOnTwoServersEachHearTheirOwnServer) {
    if (std::system("command -v jackd >/dev/null 2>&1") != 0) {
        if (testkit::jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but jackd is missing";
        GTEST_SKIP() << "jackd is missing";
    }
    const std::string folder = testing::TempDir();
    const std::string stem = "opening" + std::to_string(::getpid());
    testkit::OwnJackServer second(stem + "-b", 48000, folder + stem + "-b.log");
    ASSERT_TRUE(second.up()) << second.report();
    testkit::OwnJackServer first(stem + "-a", 44100, folder + stem + "-a.log");
    ASSERT_TRUE(first.up()) << first.report();

    constexpr int kAttempts = 200;
    const std::string name = "velora-opening-" + std::to_string(::getpid());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("JACK_DEFAULT_SERVER", second.name().c_str(), 1);
        const std::string failure = openAndListen(name.c_str(), kAttempts, 48000);
        if (!failure.empty()) std::fprintf(stderr, "on the second server, %s\n", failure.c_str());
        std::fflush(stderr);
        ::_exit(failure.empty() ? 0 : 1);
    }
    const std::string failure = openAndListen(name.c_str(), kAttempts, 44100);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(failure, "") << "on the first server; " << first.report();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the process on the second server failed (its message is above); " << second.report();
    EXPECT_EQ(unreachedClients(folder + stem + "-a.log"), "") << "the first server's log";
    EXPECT_EQ(unreachedClients(folder + stem + "-b.log"), "") << "the second server's log";
    std::error_code ec;
    std::filesystem::remove(folder + stem + "-a.log", ec);
    std::filesystem::remove(folder + stem + "-b.log", ec);
}
