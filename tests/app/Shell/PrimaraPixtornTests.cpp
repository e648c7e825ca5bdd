// The standalone program as a process: where no audio device can be opened, and on a JACK
// server with JACK's own example clients as peers.

#include "ProgramProcess.hpp"
#include "ProgramTestKit.hpp"

#include "support/CommandOutput.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <map>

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

} // namespace
