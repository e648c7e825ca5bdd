/*
 * Checks LinkSession first on its own, for tempo limits, clock conversion and beat mapping, then
 * with a second session in the same process, and last with a peer in a child process. Changes are
 * made by capturing a state, altering it and committing it back; what a peer did is seen by
 * polling captured states or the callbacks gathered in Heard. The enabled flag lives in the user
 * defaults and outlasts a session, so tests that depend on its first value remove it beforehand.
 */
#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/link/LinkSession.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using platform::LinkSession;

namespace {

// Host time counts in nanoseconds here, so this is one second of it, while session time counts in
// microseconds.
constexpr std::uint64_t kSecond = 1'000'000'000;

// Collects what the callbacks report. The members are atomic so that a callback may write from
// another thread while the test polls.
struct Heard {
    std::atomic<double> tempo{0};
    std::atomic<int> tempoCalls{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> enabledCalls{0};
    std::atomic<bool> enabled{false};
};

// The lambdas capture nothing, so they can be passed as plain functions; they reach `heard`
// through the context pointer.
void listen(LinkSession& session, Heard& heard) {
    session.setSessionTempoCallback(
        [](double bpm, void* context) {
            static_cast<Heard*>(context)->tempo = bpm;
            ++static_cast<Heard*>(context)->tempoCalls;
        },
        &heard);
    session.setStartStopCallback(
        [](bool playing, void* context) { ++(playing ? static_cast<Heard*>(context)->starts : static_cast<Heard*>(context)->stops); },
        &heard);
    session.setIsEnabledCallback(
        [](bool enabled, void* context) {
            // Stored before the count goes up, so whoever sees the new count also sees the state
            // that belongs to it.
            static_cast<Heard*>(context)->enabled = enabled;
            ++static_cast<Heard*>(context)->enabledCalls;
        },
        &heard);
}

// Tempos travel between peers as whole microseconds per beat, so they arrive a little rounded.
bool sameTempo(double a, double b) { return std::abs(a - b) < 0.01; }

// Works on a captured state and commits it, with the change dated to the present host time. With
// sessions that have joined, peers learn the tempo from the commit.
void commitTempo(LinkSession& session, double bpm) {
    auto state = session.captureAppSessionState();
    state.setTempo(bpm, mach_absolute_time());
    session.commitAppSessionState(state);
}

void commitPlaying(LinkSession& session, bool playing) {
    auto state = session.captureAppSessionState();
    state.setIsPlaying(playing, mach_absolute_time());
    session.commitAppSessionState(state);
}

}  // namespace

TEST(LinkSession, ASessionIsOffAtFirstStartAndKeepsItsOwnClock) {
    // An enabled flag left by an earlier session would make the new one start switched on.
    UserDefaults::standard().removeObjectForKey(LinkSession::kEnabledDefaultsKey);
    auto session = LinkSession::create(97.0);
    EXPECT_FALSE(session->isEnabled());
    EXPECT_TRUE(session->isStartStopSyncEnabled());
    EXPECT_DOUBLE_EQ(session->captureAppSessionState().tempo(), 97.0);

    // A session that is switched off still takes commits; it just keeps them to itself.
    commitTempo(*session, 133.0);
    EXPECT_DOUBLE_EQ(session->captureAppSessionState().tempo(), 133.0);
    EXPECT_FALSE(session->captureAppSessionState().isPlaying());
    commitPlaying(*session, true);
    EXPECT_TRUE(session->captureAppSessionState().isPlaying());
}

TEST(LinkSession, TemposOutsideTheSessionRangeAreKeptWithinIt) {
    struct Case {
        double asked, kept;
    };
    // Finite tempos are cut to the nearest end of 20 to 999, so 5 becomes 20 and 2000 becomes 999.
    // Those that are not finite have no nearest end and become 120, even positive infinity.
    for (const Case c : {Case{5.0, 20.0}, Case{2000.0, 999.0}, Case{NAN, 120.0}, Case{INFINITY, 120.0}, Case{140.5, 140.5}}) {
        SCOPED_TRACE(c.asked);
        auto session = LinkSession::create(c.asked);
        EXPECT_DOUBLE_EQ(session->captureAppSessionState().tempo(), c.kept);
        // The same value now goes through a commit, which must leave the session at the kept tempo
        // it was created with.
        commitTempo(*session, c.asked);
        EXPECT_DOUBLE_EQ(session->captureAppSessionState().tempo(), c.kept);
    }
}

TEST(LinkSession, HostTimesBecomeSessionTimesWithTheirDistancesKept) {
    auto session = LinkSession::create(120.0);
    // Read once and used for all conversions, so the distances between them are exactly one second
    // of host time.
    const std::uint64_t now = mach_absolute_time();
    const std::int64_t atNow = session->sessionMicrosOfHostTime(now);
    const std::int64_t aSecondLater = session->sessionMicrosOfHostTime(now + kSecond);
    const std::int64_t aSecondEarlier = session->sessionMicrosOfHostTime(now - kSecond);
    // Two conversions read the clocks apart; their offsets agree to well under a millisecond.
    EXPECT_NEAR(static_cast<double>(aSecondLater - atNow), 1e6, 500.0);
    EXPECT_NEAR(static_cast<double>(atNow - aSecondEarlier), 1e6, 500.0);

    // One second of host time is two beats at 120 beats per minute.
    auto state = session->captureAppSessionState();
    // The starting beat is arbitrary, so only the difference to a later one is compared.
    const double beat = state.beatAtTime(now, 4.0);
    EXPECT_NEAR(state.beatAtTime(now + kSecond, 4.0) - beat, 2.0, 1e-3);
}

TEST(LinkSession, StartingMapsBeatZeroToTheStartWithinTheQuantum) {
    auto session = LinkSession::create(120.0);
    // Bound by reference, unlike the copies of the app state above, so the calls below alter the
    // very object that is then committed.
    auto& state = session->captureAudioSessionState();
    // A tenth of a second ahead, so the start still lies in the future when the state is
    // committed.
    const std::uint64_t start = mach_absolute_time() + kSecond / 10;
    // Comes before the request below, which maps its beat to the start time set here.
    state.setIsPlaying(true, start);
    state.requestBeatAtStartPlayingTime(0, 4.0);
    session->commitAudioSessionState(state);
    auto& next = session->captureAudioSessionState();
    EXPECT_TRUE(next.isPlaying());
    EXPECT_NEAR(next.beatAtTime(start, 4.0), 0.0, 1e-3);
    // Half a second at 120 beats per minute is one beat.
    EXPECT_NEAR(next.beatAtTime(start + kSecond / 2, 4.0), 1.0, 1e-3);
}

TEST(LinkSessionNetwork, EnablingIsKeptInTheUserDefaultsAndAnnouncedOnAChangeOnly) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    UserDefaults::standard().removeObjectForKey(LinkSession::kEnabledDefaultsKey);
    // Declared outside the block so that it outlives the session that reports to it.
    Heard heard;
    {
        auto session = LinkSession::create(120.0);
        listen(*session, heard);
        session->setEnabled(true);
        EXPECT_TRUE(session->isEnabled());
        session->setEnabled(true);
        EXPECT_EQ(heard.enabledCalls.load(), 1) << "the same state again is no change";
        EXPECT_TRUE(heard.enabled.load());
        // Checked while the session is still alive: the flag is written on the change and not left
        // until the session ends.
        EXPECT_TRUE(UserDefaults::standard().boolForKey(LinkSession::kEnabledDefaultsKey));
    }
    // Nothing enables this one; it finds the flag that the first session stored.
    auto again = LinkSession::create(120.0);
    EXPECT_TRUE(again->isEnabled()) << "a later session starts as the user left it";
    // Stores the off state, which the last session of the test must then find.
    again->setEnabled(false);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(LinkSession::kEnabledDefaultsKey));
    EXPECT_FALSE(LinkSession::create(120.0)->isEnabled());
}

TEST(LinkSessionNetwork, TwoSessionsSeeEachOthersTempoStartAndStop) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    // The two tempos differ, so agreement later on can come only from the sessions having joined.
    auto first = LinkSession::create(100.0);
    auto second = LinkSession::create(140.0);
    Heard heardFirst, heardSecond;
    listen(*first, heardFirst);
    listen(*second, heardSecond);
    first->setEnabled(true);
    second->setEnabled(true);
    // The two join one session: its tempo is one of theirs.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return sameTempo(first->captureAppSessionState().tempo(), second->captureAppSessionState().tempo());
    }));

    // Neither session started at 123, so seeing it in the second proves that the commit travelled.
    // It is sent as 487805 microseconds per beat, rounded from 487804.88, and reads back as about
    // 122.99997, hence the tolerance.
    commitTempo(*first, 123.0);
    ASSERT_TRUE(testkit::waitUntil([&] { return sameTempo(second->captureAppSessionState().tempo(), 123.0); }));
    EXPECT_TRUE(testkit::waitUntil([&] { return sameTempo(heardSecond.tempo.load(), 123.0); }));

    // The start goes from second to first and the stop from first to second, so both directions
    // are covered.
    commitPlaying(*second, true);
    EXPECT_TRUE(testkit::waitUntil([&] { return first->captureAppSessionState().isPlaying(); }));
    EXPECT_TRUE(testkit::waitUntil([&] { return heardFirst.starts.load() > 0; }));
    commitPlaying(*first, false);
    EXPECT_TRUE(testkit::waitUntil([&] { return !second->captureAppSessionState().isPlaying(); }));
    EXPECT_TRUE(testkit::waitUntil([&] { return heardSecond.stops.load() > 0; }));

    // A session switched off keeps its clock and no longer follows.
    second->setEnabled(false);
    commitTempo(*first, 90.0);
    commitTempo(*second, 150.0);
    // Compared exactly, since a tempo the session holds for itself is not rounded for the network.
    EXPECT_DOUBLE_EQ(second->captureAppSessionState().tempo(), 150.0);
}

// The other process of the test below: joins the session, waits for the tempo 111, answers
// with tempo 77 and playing, and ends when the test removes its file.
TEST(LinkSessionPeer, DISABLED_PeerProcess) {
    // The DISABLED_ prefix keeps this out of an ordinary run; the test below starts it by name and
    // sets the variable.
    const char* file = std::getenv("VELORA_LINK_PEER_FILE");
    ASSERT_NE(file, nullptr);
    // 60 is the tempo by which the other process recognises that the joined session took over this
    // side's value.
    auto session = LinkSession::create(60.0);
    session->setEnabled(true);
    ASSERT_TRUE(testkit::waitUntil([&] { return sameTempo(session->captureAppSessionState().tempo(), 111.0); }));
    commitTempo(*session, 77.0);
    commitPlaying(*session, true);
    // Staying alive keeps the answer visible in the session until the other side has seen it. The
    // result also decides the exit status that the parent checks.
    EXPECT_TRUE(testkit::waitUntil([&] { return !std::filesystem::exists(file); }));
}

TEST(LinkSessionNetwork, TwoProcessesSeeEachOthersTempoStartAndStop) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    // The process id keeps runs that go on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("velora-link-peer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "running";
    // Must exist before the peer starts, or the peer would take it as already removed and leave
    // early. Only its existence counts, not its content.
    std::ofstream(file) << "1";
    // Linux's link to the running program, so the peer is this same test binary under another
    // filter.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string variable = "VELORA_LINK_PEER_FILE=" + file.string();
    const std::string filter = "--gtest_filter=LinkSessionPeer.DISABLED_PeerProcess";
    const std::string disabled = "--gtest_also_run_disabled_tests";
    // posix_spawn wants non-const pointers but does not write through them. The strings are named
    // variables because the array only points into them, and a null ends the list.
    std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()),
                               const_cast<char*>(disabled.c_str()), nullptr};
    std::vector<char*> envp = {const_cast<char*>(variable.c_str())};
    // Passes on the whole environment, so the peer runs under the same settings with the one
    // variable added.
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t peer = -1;
    ASSERT_EQ(posix_spawn(&peer, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

    auto session = LinkSession::create(111.0);
    session->setEnabled(true);
    // Until the peer has joined, the session's own tempo 111 is what it sees and answers.
    EXPECT_TRUE(testkit::waitUntil([&] {
        // Joining may settle on the peer's 60 instead of 111. The peer answers only once it sees
        // 111, so it is committed again; without this both sides would wait for each other.
        if (sameTempo(session->captureAppSessionState().tempo(), 60.0)) commitTempo(*session, 111.0);
        return sameTempo(session->captureAppSessionState().tempo(), 77.0);
    }));
    EXPECT_TRUE(testkit::waitUntil([&] { return session->captureAppSessionState().isPlaying(); }));
    // Tells the peer to end, so it has to come before the wait below.
    std::filesystem::remove_all(folder);
    int status = 0;
    ASSERT_EQ(::waitpid(peer, &status, 0), peer);
    // GoogleTest exits with 0 only when its checks passed, so a failure inside the peer fails this
    // test as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
