#pragma once

// A JACK server that a test starts for itself.

#include "support/CommandOutput.hpp"
#include "support/Waiting.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testkit {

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
        const bool ended = waitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; },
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
        return pid_ > 0 && waitUntil([&] {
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
        text += "jack_lsp -c:\n" + commandOutput("jack_lsp -c 2>&1");
        return text;
    }

private:
    std::string name_;
    std::string log_;
    pid_t pid_ = -1;
    std::optional<std::string> previous_;
};

} // namespace testkit
