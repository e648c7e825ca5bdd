/*
 * Starts helper programs directly and looks them up on PATH. A detached thread waits for each
 * started child and posts its exit code to the main queue, so the caller does not block. The
 * lookup shares no state with the launch.
 */
#include "app/Shell/ProgramLauncher.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool launchProgram(const std::vector<std::string>& arguments, std::function<void(int status)> ended) {
    if (arguments.empty()) return false;
    std::vector<std::string> owned = arguments;
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    // The pointers lead into the strings of `owned`, which must therefore stay unchanged until the
    // spawn returns.
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (const int failed = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ); failed != 0) {
        platform::print("deboog: cannot run " + arguments[0] + ":", std::strerror(failed));
        return false;
    }
    std::thread([child, ended = std::move(ended)] {
        int status = 0;
        pid_t reaped = -1;
        // A signal can interrupt the wait with EINTR; without the repeat the child could stay a
        // zombie.
        while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!ended) return;
        const int code = reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        DispatchQueue::main()->async([ended, code] { ended(code); });
    }).detach();
    return true;
}

bool programOnPath(const std::string& program) {
    // A slash would make the name a path of its own, and an absolute one would replace the folder
    // when joined below.
    if (program.empty() || program.find('/') != std::string::npos) return false;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        // Without a colon the count is npos, so the last folder is taken whole.
        const auto folder = rest.substr(0, colon);
        if (!folder.empty()) {
            const auto candidate = std::filesystem::path(folder) / program;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}
