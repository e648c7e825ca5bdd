// The standalone program as a process: where no audio device can be opened, and on a JACK
// server with JACK's own example clients as peers.

#include "ProgramProcess.hpp"
#include "ProgramTestKit.hpp"

#include "support/CommandOutput.hpp"
#include "support/JackXrunWatch.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

extern char** environ;

namespace {

constexpr double kBoundSeconds = testkit::kHungTestSeconds;

// The program's folders, and no display: these runs are about the program without screens,
// and a window of theirs would cover the windows of the X11 tests running beside them.
std::map<std::string, std::string> headlessHome(const ProgramFolder& folder) {
    auto environment = folder.home();
    environment["DISPLAY"] = "";
    return environment;
}

bool startLineIn(const ProgramProcess& program) {
    for (const auto& line : program.outputLines())
        if (line.starts_with("Primara_Pixtorn: audio to ")) return true;
    return false;
}

std::string startLine(const ProgramProcess& program) {
    for (const auto& line : program.outputLines())
        if (line.starts_with("Primara_Pixtorn: audio to ")) return line;
    return {};
}

// Every line the program itself writes: its diagnostics, the start and end lines, the
// no-device line and the URLs handed to it. Anything else came from a library.
bool isProgramLine(const std::string& line) {
    return line.starts_with("deboog: ") || line.starts_with("Primara_Pixtorn: ") ||
           line.starts_with("No audio output device") || line.starts_with("No display") ||
           line.starts_with("zidurovodo:");
}

TEST(PrimaraPixtornProgram, WithoutAnyDeviceItPrintsTheOneLinePlaysToTheNullDeviceAndEndsOnEitherSignal) {
    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string emptyConfig = folder.path + "/alsa.conf";
    std::ofstream(emptyConfig).flush();
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        auto environment = headlessHome(folder);
        environment["JACK_DEFAULT_SERVER"] = "pixtorn-no-such-server-" + std::to_string(::getpid());
        environment["ALSA_CONFIG_PATH"] = emptyConfig;
        environment["PULSE_SERVER"] = "unix:" + folder.path + "/no-pulse-server";
        environment["VELORA_AUDIO_DEVICE"] = "";
        environment["DISPLAY"] = "";
        ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program) || !program.errors().empty(); }))
            << program.output();
        program.signal(signal);
        const auto status = program.waitForExit(kBoundSeconds);
        ASSERT_TRUE(status) << "still running after the signal";
        EXPECT_EQ(*status, 0);

        const auto lines = program.outputLines();
        int noDeviceLines = 0, noDisplayLines = 0;
        for (const auto& line : lines) {
            EXPECT_TRUE(isProgramLine(line)) << "a line not of the program: " << line;
            if (line.starts_with("No audio output device")) ++noDeviceLines;
            if (line.starts_with("No display")) ++noDisplayLines;
        }
        EXPECT_EQ(noDeviceLines, 1) << program.output();
        EXPECT_EQ(noDisplayLines, 1) << program.output();
        EXPECT_EQ(program.errors(), "");
        EXPECT_NE(startLine(program).find("audio to null"), std::string::npos) << startLine(program);
        EXPECT_NE(startLine(program).find("Link off"), std::string::npos) << startLine(program);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "Primara_Pixtorn: stopped");
    }
}

// Sound content that cannot be found is named in the terminal, with where it was looked for;
// the program starts and plays on without it.
TEST(PrimaraPixtornProgram, WithoutItsSoundContentItSaysSoAndPlaysOn) {
    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    auto environment = headlessHome(folder);
    environment["VELORA_AUDIO_DEVICE"] = "null";
    environment["VELORA_RESOURCE_DIR"] = folder.path + "/no-such-folder";
    ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
    ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program); })) << program.output() << program.errors();
    EXPECT_NE(program.errors().find("The sound content \"Kestro_Assets\" was not found"), std::string::npos)
        << program.errors();
    EXPECT_NE(program.errors().find(folder.path + "/no-such-folder"), std::string::npos) << program.errors();
    program.signal(SIGINT);
    const auto status = program.waitForExit(kBoundSeconds);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

TEST(PrimaraPixtornProgram, RefusesUnknownOptions) {
    ProgramFolder folder;
    ProgramProcess program(ProgramProcess::builtProgram(), {"--no-such-option"}, headlessHome(folder), folder.path);
    const auto status = program.waitForExit(kBoundSeconds);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    EXPECT_NE(program.errors().find("usage: Primara_Pixtorn"), std::string::npos);
}

TEST(PrimaraPixtornProgram, ListsTheALSASequencersSourcesInItsStartLine) {
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "this machine has no ALSA sequencer";
    ProgramFolder folder;
    auto environment = headlessHome(folder);
    environment["VELORA_AUDIO_DEVICE"] = "null";
    ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
    ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program); })) << program.output();
    // `aconnect -i` lists the readable ports of the sequencer's clients after a "client" line.
    const std::string listed = testkit::commandOutput("aconnect -i 2>/dev/null");
    const bool othersThere = listed.find("client ") != std::string::npos &&
                             listed.find("Midi Through") != std::string::npos;
    if (othersThere) {
        EXPECT_EQ(startLine(program).find("MIDI sources: none"), std::string::npos) << startLine(program);
    }
    program.signal(SIGINT);
    const auto status = program.waitForExit(kBoundSeconds);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A URL on the command line reaches the delegate after the launch: it is printed (escaped)
// after the start line, and the program runs on whether it was taken or not.
TEST(PrimaraPixtornProgram, AURLOnTheCommandLineReachesTheDelegateAfterTheStart) {
    ProgramFolder folder;
    auto environment = headlessHome(folder);
    environment["VELORA_AUDIO_DEVICE"] = "null";
    const struct {
        const char* url;
        const char* printed;
    } cases[] = {
        {"zidurovodo://item?id=5", "zidurovodo://item?id=5"},
        {"zidurovodo://about\x1b[2Jme", "zidurovodo://about\\x1B[2Jme"},
        {"zidurovodo://unknown", "zidurovodo://unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ProgramProcess program(ProgramProcess::builtProgram(), {c.url}, environment, folder.path);
        ASSERT_TRUE(testkit::waitUntil([&] {
            const auto lines = program.outputLines();
            return std::find(lines.begin(), lines.end(), c.printed) != lines.end();
        })) << program.output();
        const auto lines = program.outputLines();
        const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Primara_Pixtorn: audio to ");
        });
        EXPECT_LT(start - lines.begin(), std::find(lines.begin(), lines.end(), c.printed) - lines.begin());
        program.signal(SIGTERM);
        const auto status = program.waitForExit(kBoundSeconds);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
}

// Link switched on once stays on: the user defaults keep it for the next start. The sessions
// run in a private network, so no packet leaves the machine.
TEST(PrimaraPixtornProgram, LinkSwitchedOnWithTheOptionStaysOnAtTheNextStart) {
    RUN_IN_PRIVATE_NETWORK_OR_RETURN();
    ProgramFolder folder;
    auto environment = headlessHome(folder);
    environment["VELORA_AUDIO_DEVICE"] = "null";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* state;
    } runs[] = {
        {"first start with the option", {"--link"}, "; Link on"},
        {"next start without it", {}, "; Link on"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        ProgramProcess program(ProgramProcess::builtProgram(), run.arguments, environment, folder.path);
        ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program); })) << program.output() << program.errors();
        EXPECT_TRUE(startLine(program).ends_with(run.state)) << startLine(program);
        program.signal(SIGINT);
        const auto status = program.waitForExit(kBoundSeconds);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
}

bool jackServerUp() { return std::system("jack_lsp >/dev/null 2>&1") == 0; }

TEST(PrimaraPixtornJack, NotesFromJackMidiseqBecomeSoundThatJackCaptureRecordsAndSIGINTEndsItWithStatus0) {
    const bool captureTool = std::system("command -v jack_capture >/dev/null 2>&1") == 0;
    if (!jackServerUp() || !captureTool) {
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "VELORA_REQUIRE_JACK is set but no JACK server or jack_capture";
        GTEST_SKIP() << "no JACK server reachable (or jack_capture missing)";
    }
    ProgramFolder folder;
    auto environment = headlessHome(folder);
    environment["VELORA_AUDIO_DEVICE"] = "";
    ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program); })) << program.output() << program.errors();
    EXPECT_NE(startLine(program).find("audio to jack"), std::string::npos) << startLine(program);

    // Our audio ports, as the server lists them.
    std::string client;
    ASSERT_TRUE(testkit::waitUntil([&] {
        const std::string ports = testkit::commandOutput("jack_lsp 2>/dev/null | grep -E '^Primara_Pixtorn[^:]*:'");
        client = ports.substr(0, ports.find(':'));
        return !ports.empty();
    })) << "the program's JACK client has no ports";

    // A sequencer client started after the program: the set-up change opens it.
    const std::string sequencerName = "pxseq" + std::to_string(::getpid());
    testkit::ProcessPeer sequencer({"jack_midiseq", sequencerName, "24000", "0", "60", "20000"});
    ASSERT_TRUE(sequencer.started());
    ASSERT_TRUE(testkit::waitUntil([&] {
        return testkit::commandOutput("jack_lsp -c " + sequencerName + ":out 2>/dev/null").find("\n ") !=
               std::string::npos;
    })) << "the program did not connect to " << sequencerName << ":out";

    // Sound comes once the note reaches the instrument; each take lasts one second.
    std::string lastTake;
    const bool heard = heardThroughJack(client, folder.path, lastTake);
    EXPECT_TRUE(heard) << lastTake;

    program.signal(SIGINT);
    const auto status = program.waitForExit(kBoundSeconds);
    ASSERT_TRUE(status) << "still running after SIGINT";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.errors(), "");
}

// A JACK server of the test's own with the dummy driver at `rate`, under a name nobody else
// uses; the test's tools reach it while it is `current()`. Stopped by its id when it goes.
class OwnJackServer {
public:
    OwnJackServer(const std::string& name, int rate, const std::string& log) : name_(name) {
        if (const char* source = std::getenv("VELORA_SOURCE_DIR"))
            (void)std::system((std::string(source) + "/scripts/lib/jack-registry-clean >/dev/null 2>&1").c_str());
        std::vector<std::string> words{"jackd", "-n", name, "--no-realtime", "-t", "5000", "-d", "dummy",
                                       "-r", std::to_string(rate), "-p", "256"};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) previous_ = previous;
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    }
    ~OwnJackServer() {
        if (previous_) ::setenv("JACK_DEFAULT_SERVER", previous_->c_str(), 1);
        else ::unsetenv("JACK_DEFAULT_SERVER");
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // A server whose shutdown waits for a client that never answers is killed, and the
        // shared-memory files of its name go with it.
        const bool ended = testkit::waitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
                                              std::chrono::seconds(10));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
                const std::string file = entry.path().filename().string();
                if (file.find("_" + name_ + "_") != std::string::npos) std::filesystem::remove(entry.path(), ec);
            }
        }
    }
    OwnJackServer(const OwnJackServer&) = delete;
    OwnJackServer& operator=(const OwnJackServer&) = delete;

    // True once the server answers its clients.
    bool up() const {
        return pid_ > 0 && testkit::waitUntil([&] {
                   return ::waitpid(pid_, nullptr, WNOHANG) == 0 && std::system("jack_lsp >/dev/null 2>&1") == 0;
               });
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    std::optional<std::string> previous_;
};

// The pitch YIN (aubiopitch, another implementation than the program's) hears in the frames of
// `take` that lie within five semitones of `expected` (the notes are an octave apart): their
// median in Hz, and their count.
struct HeardPitch {
    double hertz = 0;
    std::size_t frames = 0;
};
HeardPitch pitchNear(const std::string& take, double expected) {
    std::istringstream lines(testkit::commandOutput("aubiopitch -i '" + take + "' -p yin -u Hz 2>/dev/null"));
    std::vector<double> near;
    double time = 0, hertz = 0;
    while (lines >> time >> hertz)
        if (hertz > 0 && std::abs(1200 * std::log2(hertz / expected)) < 500) near.push_back(hertz);
    HeardPitch heard;
    heard.frames = near.size();
    if (near.empty()) return heard;
    std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
    heard.hertz = near[near.size() / 2];
    return heard;
}

double centsBetween(double hertz, double expected) { return 1200 * std::log2(hertz / expected); }

// The program started as ./run starts it (the build tree's layout, no folder or device named
// by a variable) on a JACK server of each rate: the notes 57, 69 and 81 that a JACK MIDI client
// plays sound at 220, 440 and 880 Hz, and its start line names the server's rate.
TEST(PrimaraPixtornJack, NotesFromAJackMidiClientSoundAtTheirPitchOnAServerOfEachRate) {
    const bool tools = std::system("command -v jack_capture >/dev/null 2>&1") == 0 &&
                       std::system("command -v jack_midiseq >/dev/null 2>&1") == 0 &&
                       std::system("command -v aubiopitch >/dev/null 2>&1") == 0 &&
                       std::system("command -v jackd >/dev/null 2>&1") == 0;
    if (!tools) {
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "VELORA_REQUIRE_JACK is set but jackd, jack_capture, "
                                                          "jack_midiseq or aubiopitch is missing";
        GTEST_SKIP() << "jackd, jack_capture, jack_midiseq or aubiopitch is missing";
    }
    const struct {
        int note;
        double hertz;
    } notes[] = {{57, 220.0}, {69, 440.0}, {81, 880.0}};
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        ProgramFolder folder;
        ASSERT_FALSE(folder.path.empty());
        OwnJackServer server("pxrate" + std::to_string(::getpid()) + "-" + std::to_string(rate), rate,
                             folder.path + "/jackd.log");
        ASSERT_TRUE(server.up()) << "the JACK server at " << rate << " Hz did not start";

        auto environment = headlessHome(folder);
        environment["JACK_DEFAULT_SERVER"] = server.name();
        environment["VELORA_AUDIO_DEVICE"] = "";
        environment["VELORA_RESOURCE_DIR"] = "";
        ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(testkit::waitUntil([&] { return startLineIn(program); })) << program.output() << program.errors();
        EXPECT_NE(startLine(program).find("audio to jack"), std::string::npos) << startLine(program);
        EXPECT_NE(startLine(program).find(" at " + std::to_string(rate) + " Hz"), std::string::npos)
            << startLine(program);
        std::string client;
        ASSERT_TRUE(testkit::waitUntil([&] {
            const std::string ports = testkit::commandOutput("jack_lsp 2>/dev/null | grep -E '^Primara_Pixtorn[^:]*:'");
            client = ports.substr(0, ports.find(':'));
            return !ports.empty();
        })) << "the program's JACK client has no ports";

        // One note a second, each held 0.7 s, round and round: every take of 3.5 s holds each.
        const std::string sequencerName = "pxnotes" + std::to_string(::getpid());
        std::vector<std::string> sequence{"jack_midiseq", sequencerName, std::to_string(3 * rate)};
        for (int i = 0; i < 3; ++i)
            for (const auto& word : {std::to_string(i * rate), std::to_string(notes[i].note),
                                     std::to_string(rate * 7 / 10)})
                sequence.push_back(word);
        testkit::ProcessPeer sequencer(sequence);
        ASSERT_TRUE(sequencer.started());
        ASSERT_TRUE(testkit::waitUntil([&] {
            return testkit::commandOutput("jack_lsp -c " + sequencerName + ":out 2>/dev/null").find("\n ") !=
                   std::string::npos;
        })) << "the program did not connect to " << sequencerName << ":out";

        testkit::JackXrunWatch xruns;
        const std::string take = folder.path + "/take.wav";
        std::vector<HeardPitch> heard(3);
        std::string failure;
        bool clean = false;
        for (int attempt = 0; attempt < testkit::kJackTakes && !clean; ++attempt) {
            std::filesystem::remove(take);
            xruns.reset();
            const std::string command = "jack_capture --daemon -c 2 -d 3.5 --port '" + client + ":*' '" + take +
                                        "' >'" + folder.path + "/take.log' 2>&1";
            if (std::system(command.c_str()) != 0) {
                failure = "jack_capture failed";
                continue;
            }
            for (int i = 0; i < 3; ++i) heard[i] = pitchNear(take, notes[i].hertz);
            // A take that began before the notes reached the instrument is taken again. Cycles
            // the server dropped on a loaded machine leave gaps, not another pitch: the median
            // of the frames heard stands.
            clean = std::all_of(heard.begin(), heard.end(), [](const HeardPitch& h) { return h.frames >= 20; });
            failure = "frames near each note: " + std::to_string(heard[0].frames) + ", " +
                      std::to_string(heard[1].frames) + ", " + std::to_string(heard[2].frames) + "; xruns " +
                      std::to_string(xruns.count());
        }
        ASSERT_TRUE(clean) << failure << "\n" << program.output() << program.errors();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("note " + std::to_string(notes[i].note));
            EXPECT_NEAR(centsBetween(heard[i].hertz, notes[i].hertz), 0.0, 3.0)
                << heard[i].hertz << " Hz over " << heard[i].frames << " frames";
        }

        program.signal(SIGINT);
        const auto status = program.waitForExit(kBoundSeconds);
        ASSERT_TRUE(status) << "still running after SIGINT";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(program.errors(), "");
    }
}

} // namespace
