// The standalone program as a process: where no audio device can be opened, and on a JACK
// server with JACK's own example clients as peers.

#include "ProgramProcess.hpp"
#include "ProgramTestKit.hpp"

#include "app/Audio/BaseParameter.hpp"
#include "app/presets/PresetBank.hpp"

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
#include <functional>
#include <optional>
#include <spawn.h>
#include <set>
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

// What the tests of sound on JACK servers of their own need that is missing; empty when
// nothing is.
std::string rateTestToolsMissing() { return toolMissing({"jackd", "jack_capture", "jack_midiseq", "aubiopitch"}); }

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

// A note that a jack_midiseq client plays round and round: where it starts in the loop, its
// number and how long it is held, in seconds.
struct LoopedNote {
    double start;
    int note;
    double length;
};

// The program started as ./run starts it (the build tree's layout, no folder or device named
// by a variable), with `folder`'s home, on a JACK server of the test's own at `rate`, fed the
// `notes` of a loop of `loopSeconds` by a jack_midiseq client: its start line names the
// server's rate, `play` runs with the program's client once the client is connected to the
// program (and the server, whose report a failure message can hold), and SIGINT ends it with
// status 0 and nothing on its standard error.
void playOnOwnJackServer(int rate, const ProgramFolder& folder, double loopSeconds, const std::vector<LoopedNote>& notes,
                         const std::function<void(const std::string& client, const OwnJackServer& server)>& play) {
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
    EXPECT_NE(startLine(program).find("audio to jack"), std::string::npos) << startLine(program) << program.errors();
    EXPECT_NE(startLine(program).find(" at " + std::to_string(rate) + " Hz"), std::string::npos) << startLine(program);
    const std::string client = programJackClient();
    ASSERT_FALSE(client.empty()) << "the program's JACK client has no ports";

    const auto frames = [rate](double seconds) { return std::to_string(std::lround(seconds * rate)); };
    const std::string sequencerName = "pxnotes" + std::to_string(::getpid());
    std::vector<std::string> sequence{"jack_midiseq", sequencerName, frames(loopSeconds)};
    for (const auto& note : notes)
        for (const auto& word : {frames(note.start), std::to_string(note.note), frames(note.length)})
            sequence.push_back(word);
    testkit::ProcessPeer sequencer(sequence);
    ASSERT_TRUE(sequencer.started());
    ASSERT_TRUE(testkit::waitUntil([&] {
        return testkit::commandOutput("jack_lsp -c " + sequencerName + ":out 2>/dev/null").find("\n ") !=
               std::string::npos;
    })) << "the program did not connect to " << sequencerName << ":out; the server's ports:\n"
        << testkit::commandOutput("jack_lsp -c 2>&1") << "the program's output:\n"
        << program.output() << "the program's errors:\n" << program.errors() << "the program's threads:\n"
        << program.threadStacks() << server.report();

    play(client, server);

    // Long after the delayed set-up replaced the first tempo session, its stream is gone: one
    // client of the tempo session's stream on the server, not one per session set up.
    const std::string ports = testkit::commandOutput("jack_lsp 2>&1");
    std::set<std::string> clockClients;
    std::istringstream lines(ports);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("velora-clock")) clockClients.insert(line.substr(0, line.find(':')));
    EXPECT_LE(clockClients.size(), 1u) << "the tempo sessions' streams left open:\n" << ports;

    program.signal(SIGINT);
    const auto status = program.waitForExit(kBoundSeconds);
    ASSERT_TRUE(status) << "still running after SIGINT";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.errors(), "") << program.output();
}

// Takes of `seconds` of the client's ports into `take` until `measured` accepts one (true), or
// the hung-test bound passes (false, with what went wrong in `failure`). A take the notes had
// not reached yet is taken again, and so is one whose every stretch a loaded machine broke:
// the recorder, late for a cycle, loses a block of the program's output (or takes one twice).
bool takeUntilMeasured(const std::string& client, const std::string& take, double seconds,
                       const std::function<bool(const std::string& take)>& measured, std::string& failure) {
    testkit::JackXrunWatch xruns;
    int takes = 0;
    return testkit::waitUntil([&] {
        std::filesystem::remove(take);
        xruns.reset();
        ++takes;
        if (std::system(jackCaptureCommand(client, seconds, take, take + ".log").c_str()) != 0) {
            failure = "jack_capture failed";
            return false;
        }
        if (measured(take)) return true;
        failure += "; xruns in take " + std::to_string(takes) + ": " + std::to_string(xruns.count());
        return false;
    });
}

// Sound comes once the notes of a sequencer started after the program (the set-up change
// opens it) reach the instrument: note 60, held for most of each half second; each take
// lasts one second.
TEST(PrimaraPixtornJack, NotesFromJackMidiseqBecomeSoundThatJackCaptureRecordsAndSIGINTEndsItWithStatus0) {
    if (const auto why = toolMissing({"jackd", "jack_capture", "jack_midiseq"}); !why.empty()) {
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "VELORA_REQUIRE_JACK is set but " << why;
        GTEST_SKIP() << why;
    }
    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    playOnOwnJackServer(48000, folder, 0.5, {{0.0, 60, 0.42}}, [&](const std::string& client, const OwnJackServer& server) {
        std::string lastTake;
        EXPECT_TRUE(heardThroughJack(client, folder.path, lastTake)) << lastTake << "\n" << server.report();
    });
}

// The program started as ./run starts it on a JACK server of each rate: the notes 57, 69 and
// 81 that a JACK MIDI client plays sound at 220, 440 and 880 Hz.
TEST(PrimaraPixtornJack, NotesFromAJackMidiClientSoundAtTheirPitchOnAServerOfEachRate) {
    if (const auto why = rateTestToolsMissing(); !why.empty()) {
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "VELORA_REQUIRE_JACK is set but " << why;
        GTEST_SKIP() << why;
    }
    const struct {
        int note;
        double hertz;
    } notes[] = {{57, 220.0}, {69, 440.0}, {81, 880.0}};
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        ProgramFolder folder;
        ASSERT_FALSE(folder.path.empty());
        // One note a second, each held 0.7 s, round and round: every take of 3.5 s holds each.
        std::vector<LoopedNote> loop;
        for (int i = 0; i < 3; ++i) loop.push_back({double(i), notes[i].note, 0.7});
        playOnOwnJackServer(rate, folder, 3.0, loop, [&](const std::string& client, const OwnJackServer& server) {
            std::vector<HeardPitch> heard(3);
            std::string failure;
            // Blocks the recorder lost splice the take: where a loaded machine lost many, the
            // tracker's frames straddle the splices and their median can stray by a few cents, so
            // such a take is taken again. A splice never moves a pitch the whole take long, so a
            // program at a wrong rate is off in every take.
            const auto inTune = [&] {
                for (int i = 0; i < 3; ++i)
                    if (heard[i].frames < 20 || std::abs(centsBetween(heard[i].hertz, notes[i].hertz)) > 3.0)
                        return false;
                return true;
            };
            const bool clean = takeUntilMeasured(client, folder.path + "/take.wav", 3.5, [&](const std::string& take) {
                std::ostringstream seen;
                for (int i = 0; i < 3; ++i) {
                    heard[i] = pitchNear(take, notes[i].hertz);
                    seen << (i ? ", " : "; note ") << notes[i].note << ": " << heard[i].hertz << " Hz over "
                         << heard[i].frames << " frames";
                }
                failure += seen.str();
                return inTune();
            }, failure);
            EXPECT_TRUE(clean) << "no take held each note within 3 cents of its pitch" << failure << "\n"
                               << server.report();
        });
    }
}

// The two channels of a take added up.
std::vector<float> monoSum(const Recording& recording) {
    std::vector<float> sum(recording.channels.empty() ? 0 : recording.channels[0].size(), 0.0f);
    for (const auto& channel : recording.channels)
        for (std::size_t i = 0; i < sum.size() && i < channel.size(); ++i) sum[i] += channel[i];
    return sum;
}

// The lag, between `shortest` and `longest` samples, at which `x` is most like its `length`
// samples from `onset` (their cross-correlation over the energy under the lag); 0 where nothing
// is alike.
std::size_t mostAlikeLag(const std::vector<float>& x, std::size_t onset, std::size_t length, std::size_t shortest,
                         std::size_t longest) {
    if (onset + longest + length > x.size()) return 0;
    double noteEnergy = 0, windowEnergy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        noteEnergy += double(x[onset + i]) * x[onset + i];
        windowEnergy += double(x[onset + shortest + i]) * x[onset + shortest + i];
    }
    double best = 0.5;
    std::size_t bestLag = 0;
    for (std::size_t lag = shortest; lag < longest; ++lag) {
        double product = 0;
        for (std::size_t i = 0; i < length; ++i) product += double(x[onset + i]) * x[onset + lag + i];
        const double alike = product / std::sqrt(noteEnergy * std::max(windowEnergy, 1e-12));
        if (alike > best) best = alike, bestLag = lag;
        windowEnergy += double(x[onset + lag + length]) * x[onset + lag + length] - double(x[onset + lag]) * x[onset + lag];
    }
    return bestLag;
}

// The delay of the echo of each short note in `x` that follows at least `quietBefore` seconds
// of near silence: the lag between 0.1 s and 0.75 s at which the recording is most like the
// note's first 60 ms.
std::vector<double> echoDelays(const std::vector<float>& x, double rate, double quietBefore) {
    const auto block = static_cast<std::size_t>(rate / 1000);
    std::vector<float> peak(x.size() / block, 0.0f);
    for (std::size_t b = 0; b < peak.size(); ++b)
        for (std::size_t i = b * block; i < (b + 1) * block; ++i) peak[b] = std::max(peak[b], std::abs(x[i]));
    const float loudest = peak.empty() ? 0.0f : *std::max_element(peak.begin(), peak.end());
    const float quiet = loudest / 100;
    const auto quietBlocks = static_cast<std::size_t>(quietBefore * 1000);
    const auto samples = [rate](double seconds) { return static_cast<std::size_t>(std::lround(seconds * rate)); };
    std::vector<double> delays;
    for (std::size_t b = quietBlocks; b < peak.size(); ++b) {
        if (!(peak[b] > quiet) ||
            !std::all_of(peak.begin() + long(b - quietBlocks), peak.begin() + long(b), [&](float p) { return p <= quiet; }))
            continue;
        if (const std::size_t lag = mostAlikeLag(x, b * block - samples(0.005), samples(0.06), samples(0.1), samples(0.75)))
            delays.push_back(double(lag) / rate);
    }
    return delays;
}

// Where a take of a tone of `hertz` held throughout is not whole: the first sample of each
// block of the server's period (256 frames, the blocks in which the recorder took the take) whose
// phase of the tone does not follow on from the block before (the recorder lost blocks of the
// program's output, or held one twice), or that is silent or borders on silence (the gap between
// two notes, or cycles recorded before the recorder's ports were connected). The phase of each
// block is read against a clock of the tone's own frequency, so neither a swing of the tone's
// loudness nor its exact tuning moves it.
std::vector<std::size_t> toneBreaks(const std::vector<float>& x, double rate, double hertz) {
    constexpr std::size_t kBlock = 256;
    const double step = 2 * std::acos(-1.0) * hertz / rate;
    std::vector<double> phase, level;
    for (std::size_t b = 0; (b + 1) * kBlock <= x.size(); ++b) {
        double re = 0, im = 0;
        for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
            re += double(x[i]) * std::cos(step * double(i));
            im -= double(x[i]) * std::sin(step * double(i));
        }
        phase.push_back(std::atan2(im, re));
        level.push_back(std::hypot(re, im));
    }
    const double loudest = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
    const auto wrapped = [](double angle) { return std::remainder(angle, 2 * std::acos(-1.0)); };
    // A tone a little off the expected pitch turns by the same small angle from block to block.
    std::vector<double> turns;
    for (std::size_t b = 1; b < phase.size(); ++b)
        if (level[b] > loudest / 10 && level[b - 1] > loudest / 10) turns.push_back(wrapped(phase[b] - phase[b - 1]));
    double drift = 0;
    if (!turns.empty()) {
        std::nth_element(turns.begin(), turns.begin() + long(turns.size() / 2), turns.end());
        drift = turns[turns.size() / 2];
    }
    std::vector<std::size_t> breaks;
    for (std::size_t b = 1; b < phase.size(); ++b) {
        const bool quiet = !(level[b] > loudest / 10) || !(level[b - 1] > loudest / 10);
        if (quiet || std::abs(wrapped(phase[b] - phase[b - 1] - drift)) > 0.2) breaks.push_back(b * kBlock);
    }
    return breaks;
}

// The period of the loudness swing of `x`, about `period` long, as the median length of its
// cycles: the RMS over 1 ms blocks, averaged over an eighth of `period` around each block,
// crosses its average over the whole `period` around it upwards once a cycle (the times
// interpolated between blocks). A cycle from a crossing to the next that holds one of `breaks`
// (sample positions, sorted), or whose short averages at its ends reach over one, is left out:
// a break moves the crossings after it by what it lost or added. None when fewer than eight
// cycles are left.
std::optional<double> swingPeriod(const std::vector<float>& x, double rate, double period,
                                  const std::vector<std::size_t>& breaks = {}) {
    const auto block = static_cast<std::size_t>(rate / 1000);
    const double blockSeconds = double(block) / rate;
    std::vector<double> sums(x.size() / block + 1, 0.0);
    for (std::size_t b = 0; b + 1 < sums.size(); ++b) {
        double energy = 0;
        for (std::size_t i = b * block; i < (b + 1) * block; ++i) energy += double(x[i]) * x[i];
        sums[b + 1] = sums[b] + std::sqrt(energy / double(block));
    }
    const auto cycle = static_cast<std::size_t>(period / blockSeconds);
    const auto around = [&](std::size_t b, std::size_t width) {
        return (sums[b + width / 2 + 1] - sums[b - width / 2]) / double(2 * (width / 2) + 1);
    };
    std::vector<double> crossings;
    double before = 0;
    for (std::size_t b = cycle / 2; b + cycle / 2 + 1 < sums.size(); ++b) {
        const double now = around(b, cycle / 8) - around(b, cycle);
        if (b > cycle / 2 && before < 0 && now >= 0) crossings.push_back(double(b - 1) + before / (before - now));
        before = now;
    }
    const auto broken = [&](double from, double to) {
        const double first = (from - double(cycle / 16) - 2) * double(block);
        const double last = (to + double(cycle / 16) + 2) * double(block);
        const auto next = std::lower_bound(breaks.begin(), breaks.end(), static_cast<std::size_t>(std::max(first, 0.0)));
        return next != breaks.end() && double(*next) <= last;
    };
    std::vector<double> lengths;
    for (std::size_t i = 1; i < crossings.size(); ++i)
        if (!broken(crossings[i - 1], crossings[i]))
            lengths.push_back((crossings[i] - crossings[i - 1]) * blockSeconds);
    if (lengths.size() < 8) return std::nullopt;
    std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
    return lengths[lengths.size() / 2];
}

// A user bank holding one preset of these values (every other parameter at its default), with
// the settings of a later run that restores it at the start.
void restoreAtStart(const ProgramFolder& folder, const std::vector<std::pair<BaseParameter, float>>& values) {
    InstrumentPreset preset("Timing");
    for (const auto& [parameter, value] : values)
        preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(hostIdentifier(parameter), value));
    const PresetBank bank(std::nullopt, "Timing Bank", {preset}, 1, true);
    const std::filesystem::path container = folder.path + "/data/group.pixtorn";
    std::filesystem::create_directories(container / "PresetBanks");
    std::ofstream(container / "PresetBanks/Timing Bank.pixtorn.bank.json") << bank.jsonText();
    std::ofstream(container / "settings.json")
        << R"({"firstRun": false, "launches": 1, "currentPresetUID": ")" << preset.uid << R"("})";
}

// The median of `values`; none when there are none.
std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// A time measured in a take, and the blocks of the take that `toneBreaks` found not whole.
struct Measured {
    std::optional<double> time;
    std::size_t breaks = 0;
};

// One tempo-synced time of the program: the preset values that set it, the notes that show it,
// how a take is measured and the time expected.
struct TimedCase {
    // The test's name, and what the time is for a failure message.
    const char* test;
    const char* name;
    std::vector<std::pair<BaseParameter, float>> values;
    double loopSeconds;
    LoopedNote note;
    double takeSeconds;
    // The time found in a take, in seconds (none while the take holds too little of it), and the
    // blocks of the server's period found not whole in it.
    std::function<Measured(const std::vector<float>&, double rate)> measure;
    double expected;
    double tolerance;
};

std::ostream& operator<<(std::ostream& out, const TimedCase& c) { return out << c.name; }

std::vector<TimedCase> timedCases() {
    using P = BaseParameter;
    // The swings are of note 69, 440 Hz, held: the cycles that hold a block the program did not
    // render in its place are left out.
    const auto swing = [](double period) {
        return [period](const std::vector<float>& x, double rate) {
            const auto breaks = toneBreaks(x, rate, 440.0);
            return Measured{swingPeriod(x, rate, period, breaks), breaks.size()};
        };
    };
    return {
        // A 40 ms note every two seconds, its one echo on each side without feedback.
        {"TheDelaysEcho", "the delay's echo",
         {{P::delayEnable, 1.0f}, {P::delayTime, 0.5f}, {P::delayFeedback, 0.0f}, {P::delayMix, 0.5f}},
         2.0, {0.0, 69, 0.04}, 6.0,
         [](const std::vector<float>& x, double rate) { return Measured{median(echoDelays(x, rate, 0.7))}; },
         0.5, 0.001},
        {"TheTremolosSwing", "the tremolo's swing", {{P::tremoloDepth, 0.5f}, {P::tremoloRate, 0.75f}}, 6.0, {0.0, 69, 5.9}, 4.0,
         swing(0.125), 0.125, 0.125 * 0.01},
        {"LFO1sSwingOnTheVolume", "LFO 1's swing on the volume",
         {{P::lfo1Enable, 1.0f}, {P::lfo1Rate, 0.5f}, {P::lfo1Amount, 0.6f}, {P::lfo1Waveform, 0.0f},
          {P::lfo1Dest1Param, 24.0f}, {P::lfo1Dest1BaseValue, 0.5f}},
         8.0, {0.0, 69, 7.9}, 6.0, swing(0.5), 0.5, 0.5 * 0.01},
    };
}

class PrimaraPixtornTimedJack : public ::testing::TestWithParam<TimedCase> {};

// The program started as ./run starts it, on JACK servers of 44100 and 48000 Hz, with a preset
// of a tempo-synced effect or LFO restored: at 120 beats a minute the delay's echo of a short
// note comes a quarter note (half a second) after it, and the loudness swings of the tremolo
// and of LFO 1 on the volume last a sixteenth and a half note, measured in the recording by
// cross-correlation and by the median cycle of its loudness.
//
// On a loaded machine the server runs late, but a client late for a cycle still renders every
// cycle it is asked for, and the program's time moves by those frames. The recorder, late
// itself, loses a block of the program's output now and then (or, more rarely, takes one
// twice), so a take holds a stretch shorter (or longer) than the program played. In the swings
// of a held tone such a block shows as a jump of the tone's phase, and the cycles that hold one
// are left out; an echo across a lost block comes early by the block, so the takes go on until
// one shows the time within the tolerance, and a program whose time is wrong never shows it.
// The tolerances lie well inside what rendering at 44100 Hz on a 48000 Hz server (or the other
// way) does: 8.8%. With those cycles left out, the swings' medians lie within 0.2% of their
// periods on a quiet and on a heavily loaded machine alike, so their bound is 1%: a program 2%
// off fails. A program whose LFOs followed the host clock would run fast on a server that loses
// time under load (the dummy driver does, a few percent on a busy machine), since the recording
// holds only the frames.
TEST_P(PrimaraPixtornTimedJack, KeepsItsTimeOnAServerOfEachRate) {
    if (const auto why = rateTestToolsMissing(); !why.empty()) {
        if (std::getenv("VELORA_REQUIRE_JACK")) FAIL() << "VELORA_REQUIRE_JACK is set but " << why;
        GTEST_SKIP() << why;
    }
    using P = BaseParameter;
    // Sine oscillators (mode 0; mode 1 would play each layer's sample, whose own beating swings
    // its loudness by half at about 1.5 Hz) that end at once, so that only the effect shapes the
    // sound.
    const std::vector<std::pair<P, float>> steadyTone{
        {P::layer1OscMode, 0.0f}, {P::layer2OscMode, 0.0f}, {P::layer1Waveform, 0.0f}, {P::layer2Waveform, 0.0f},
        {P::release, 0.0f},       {P::release2, 0.0f},      {P::mainVolume, 0.5f}};
    const TimedCase& c = GetParam();
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate) + " Hz");
        ProgramFolder folder;
        ASSERT_FALSE(folder.path.empty());
        auto values = steadyTone;
        values.insert(values.end(), c.values.begin(), c.values.end());
        restoreAtStart(folder, values);
        playOnOwnJackServer(rate, folder, c.loopSeconds, {c.note}, [&](const std::string& client,
                                                                      const OwnJackServer& server) {
            std::string seen;
            const bool shown = takeUntilMeasured(client, folder.path + "/take.wav", c.takeSeconds,
                                                 [&](const std::string& take) {
                const auto recording = readRecording(take);
                if (!recording || recording->rate != rate) {
                    seen += " (a take not of " + std::to_string(rate) + " Hz)";
                    return false;
                }
                const auto [time, breaks] = c.measure(monoSum(*recording), recording->rate);
                seen += time ? " " + std::to_string(*time) + " s" : " (too little to measure)";
                if (breaks > 0) seen += " (" + std::to_string(breaks) + " blocks broken or silent)";
                return time && std::abs(*time - c.expected) <= c.tolerance;
            }, seen);
            EXPECT_TRUE(shown) << "expected " << c.expected << " s within " << c.tolerance << " s; the takes showed"
                               << seen << "\n" << server.report();
        });
    }
}

INSTANTIATE_TEST_SUITE_P(DelayTremoloAndLFO, PrimaraPixtornTimedJack, ::testing::ValuesIn(timedCases()),
                         [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.test); });

} // namespace
