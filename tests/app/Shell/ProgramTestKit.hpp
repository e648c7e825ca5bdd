#pragma once

// What the tests of the standalone program as a process share: a private home for its files
// and the level of a recording it made.

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/CommandOutput.hpp"
#include "support/Waiting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A folder of the test's own with a private home for the program's files.
struct ProgramFolder {
    ProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixtorn-program-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ProgramFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::map<std::string, std::string> home() const {
        return {{"XDG_DATA_HOME", path + "/data"}, {"XDG_CONFIG_HOME", path + "/config"},
                {"XDG_CACHE_HOME", path + "/cache"}, {"XDG_STATE_HOME", path + "/state"}};
    }
    std::string path;
};

// A recording's samples, one vector per channel, and its rate; none when it cannot be read.
struct Recording {
    double rate = 0;
    std::vector<std::vector<float>> channels;
};
inline std::optional<Recording> readRecording(const std::filesystem::path& file) {
    auto recording = AVAudioFile::forReading(file);
    if (!recording) return std::nullopt;
    const auto frames = static_cast<AVAudioFrameCount>((*recording)->length());
    if (frames == 0) return std::nullopt;
    auto buffer = AVAudioPCMBuffer::create((*recording)->processingFormat(), frames);
    if (!(*recording)->readIntoBuffer(*buffer)) return std::nullopt;
    Recording read;
    read.rate = (*recording)->fileFormat().sampleRate();
    for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c)
        read.channels.emplace_back(buffer->floatChannelData()[c], buffer->floatChannelData()[c] + buffer->frameLength());
    return read;
}

// The mean square of a recording's samples over every channel; none when it cannot be read.
inline std::optional<double> meanSquare(const std::filesystem::path& file) {
    const auto recording = readRecording(file);
    if (!recording) return std::nullopt;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& channel : recording->channels)
        for (const float sample : channel) {
            sum += double(sample) * sample;
            ++count;
        }
    return count ? sum / double(count) : 0.0;
}

// The JACK client of the program on the server of JACK_DEFAULT_SERVER, once it has ports
// (waited for up to the hung-test bound); "" when none came.
inline std::string programJackClient() {
    std::string client;
    testkit::waitUntil([&] {
        const std::string ports = testkit::commandOutput("jack_lsp 2>/dev/null | grep -E '^Primara_Pixtorn[^:]*:'");
        client = ports.substr(0, ports.find(':'));
        return !ports.empty();
    });
    return client;
}

// The shell command that records a take of `seconds` of the JACK client's ports with jack_capture
// into `take`, what it prints going to `log`. A take that does not end a while after its length
// is killed and fails: on a loaded machine the server can flood a closing jack_capture with
// late-cycle notices until the socket between them is full, and then each waits for the other
// for good.
inline std::string jackCaptureCommand(const std::string& client, double seconds, const std::string& take,
                                      const std::string& log) {
    return "timeout -k 5 " + std::to_string(static_cast<int>(seconds) + 30) + " jack_capture --daemon -c 2 -d " +
           std::to_string(seconds) + " --port '" + client + ":*' '" + take + "' >'" + log + "' 2>&1";
}

// Records one-second takes of the JACK client's ports with jack_capture into `folder` until one
// is not silent (true) or the hung-test bound passes; `lastTake` tells of the last take, for a
// failure message: its mean square, or what jack_capture printed when it recorded nothing.
// `beforeEachTake` (when given) runs before each take: a test that plays a note there plays it
// anew, since a note held while a loaded machine delays the takes may have died away.
inline bool heardThroughJack(const std::string& client, const std::string& folder, std::string& lastTake,
                             const std::function<void()>& beforeEachTake = {}) {
    const auto take = std::filesystem::path(folder) / "take.wav";
    const auto log = std::filesystem::path(folder) / "take.log";
    return testkit::waitUntil([&] {
        std::filesystem::remove(take);
        if (beforeEachTake) beforeEachTake();
        const int status = std::system(jackCaptureCommand(client, 1, take.string(), log.string()).c_str());
        if (status != 0) {
            std::ostringstream printed;
            printed << std::ifstream(log).rdbuf();
            lastTake = "jack_capture of " + client + " failed (status " + std::to_string(status) + "): " + printed.str();
            return false;
        }
        const double level = meanSquare(take).value_or(0);
        // Digital silence and a sound too quiet to count tell different faults apart.
        float peak = 0;
        if (const auto recording = readRecording(take))
            for (const auto& channel : recording->channels)
                for (const float sample : channel) peak = std::max(peak, std::abs(sample));
        std::ostringstream told;
        told << "mean square of the last take of " << client << " " << level << ", peak " << peak;
        lastTake = told.str();
        // jack_capture records silence, and ends well, when no port has the name it was given:
        // what it printed tells a client that went from one that plays nothing.
        std::ostringstream printed;
        printed << std::ifstream(log).rdbuf();
        if (level <= 1e-6 && !printed.str().empty()) lastTake += "; jack_capture printed: " + printed.str();
        return level > 1e-6;
    });
}

// The first of `tools` that is not installed, as "<tool> is missing"; empty when all are.
inline std::string toolMissing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is missing";
    return {};
}

// A JACK server of the test's own with the dummy driver at `rate`, under a name nobody else
// uses, so that no other test's program or tools are on it; the test's tools and JACK clients
// reach it while it exists (it sets JACK_DEFAULT_SERVER). Stopped by its id when it goes.
class OwnJackServer {
public:
    OwnJackServer(const std::string& name, int rate, const std::string& log) : name_(name), log_(log) {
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

    // What the server says of itself, for a failure message: how many cycles it logged each
    // client late in ("<client> was not finished"), the last lines of its log and `jack_lsp -c`
    // of it (every port with its connections).
    std::string report() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        std::map<std::string, int> late;
        for (std::string line; std::getline(in, line);) {
            const auto from = line.find("client = ");
            const auto to = line.find(" was not finished");
            if (from != std::string::npos && to != std::string::npos && to > from + 9) ++late[line.substr(from + 9, to - from - 9)];
            lines.push_back(line);
        }
        std::string text = "late cycles the JACK server logged:";
        for (const auto& [client, count] : late) text += " " + client + " " + std::to_string(count);
        text += late.empty() ? " none\n" : "\n";
        text += "the JACK server's log ends:\n";
        for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) text += lines[i] + "\n";
        text += "jack_lsp -c:\n" + testkit::commandOutput("jack_lsp -c 2>&1");
        return text;
    }

private:
    std::string name_;
    std::string log_;
    pid_t pid_ = -1;
    std::optional<std::string> previous_;
};
