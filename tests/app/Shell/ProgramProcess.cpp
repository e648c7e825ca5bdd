/*
 * Spawns a program with its two output streams sent to files, then follows it through its process
 * id. The constructor prepares arguments, environment and redirections before the spawn. The other
 * methods share pid_, which is positive only while there is a child still to be reaped; otherwise
 * signalling, waiting and destruction do nothing. Output is read afresh from the files at each
 * call, so it stays readable after the program has ended.
 */
#include "ProgramProcess.hpp"

#include "support/CommandOutput.hpp"
#include "support/Waiting.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string readAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ProgramProcess::ProgramProcess(const std::string& program, std::vector<std::string> arguments,
                               const std::map<std::string, std::string>& environment, const std::string& folder)
    : outputFile_(folder + "/stdout.txt"), errorFile_(folder + "/stderr.txt") {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of `words`, which must stay unchanged until the spawn.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // Only the first '=' splits an entry: "A=b=c" becomes the name "A" with the value "b=c".
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        // An empty value takes an inherited variable away instead of passing it on empty.
        if (value.empty()) variables.erase(name);
        else variables[name] = value;
    }
    std::vector<std::string> pairs;
    for (const auto& [name, value] : variables) pairs.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& pair : pairs) envp.push_back(pair.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A process group of its own: a signal reaches what it started too (a script's program).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own id the group's id, so a kill of -pid_ reaches the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    // argv[0] is taken as a path, with no search of PATH.
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    // Waiting without a bound can follow because SIGKILL cannot be caught or ignored; it also
    // reaps the child.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

void ProgramProcess::signal(int number) const {
    if (pid_ > 0) ::kill(-pid_, number);
}

std::optional<int> ProgramProcess::waitForExit(double seconds) {
    if (pid_ <= 0) return std::nullopt;
    // The kit's wait, so the bound stretches in sanitizer builds as every other one does.
    std::optional<int> exitStatus;
    testkit::waitUntil(
        [&] {
            int status = 0;
            // WNOHANG returns 0 while the child runs, so the poll goes on.
            if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
            // Once reaped, the id may be given to another process, which a later signal must not
            // hit.
            pid_ = -1;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    return exitStatus;
}

std::string ProgramProcess::output() const { return readAll(outputFile_); }
std::string ProgramProcess::errors() const { return readAll(errorFile_); }

std::string ProgramProcess::threadStacks() const {
    if (pid_ <= 0) return "(the program did not start)\n";
    if (testkit::commandOutput("command -v gdb").empty()) return "(no gdb to read the program's threads)\n";
    // gdb's error stream is merged in, so a refused attach shows in the returned text.
    return testkit::commandOutput("timeout 60 gdb -q -batch -p " + std::to_string(pid_) +
                                  " -ex 'thread apply all bt 25' 2>&1");
}

// A last line still without its newline is returned too.
std::vector<std::string> ProgramProcess::outputLines() const {
    std::vector<std::string> lines;
    std::istringstream text(output());
    std::string line;
    while (std::getline(text, line)) lines.push_back(line);
    return lines;
}

std::string ProgramProcess::builtProgram() {
    // Without the variable, the path is "./bin/Primara_Pixtorn", relative to the working
    // directory.
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/bin/Primara_Pixtorn";
}
