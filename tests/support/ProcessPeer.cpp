/*
 * Starts a helper program with redirected streams and ends it with SIGTERM on destruction, and
 * finds JACK ports by name. A positive pid_ means a child that has not been waited for yet.
 */
#include "support/ProcessPeer.hpp"

#include "support/CommandOutput.hpp"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testkit {

ProcessPeer::ProcessPeer(std::vector<std::string> arguments, const std::string& outputPath,
                         const std::string& inputPath, bool errorsToOutput) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Works only after the output file is open on descriptor 1, which is what gets duplicated.
    if (errorsToOutput) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProcessPeer::~ProcessPeer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the program has ended, so one that ignores SIGTERM holds up the destructor.
    waitpid(pid_, &status, 0);
}

void ProcessPeer::wait() {
    if (pid_ <= 0) return;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may be reused; clearing it keeps the destructor from signalling a
    // stranger.
    pid_ = -1;
}

std::string jackPortNamed(const std::string& portName) {
    std::istringstream lines(commandOutput("jack_lsp 2>/dev/null"));
    std::string line;
    // The colon makes the whole port name match: "in_1" finds "synth:in_1" but not "synth:main_1".
    while (std::getline(lines, line))
        if (line.ends_with(":" + portName)) return line;
    return {};
}

} // namespace testkit
