/*
 * Runs the calling GoogleTest test a second time, in a child process under unshare, and turns the
 * child's exit status and output into an outcome. An environment variable tells the two sides
 * apart: without it the process probes, starts the child and judges it; with it the process
 * prepares loopback and lets the test body run. Child programs write to a temporary log that is
 * read back and then removed.
 */
#include "support/PrivateNetwork.hpp"

#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testkit {

namespace {

// Its presence alone marks the child; the value is not looked at.
constexpr const char* kMarker = "VELORA_PRIVATE_NETWORK";

// Runs a program (found on the path) with its output going to `outputPath`; its exit status,
// or -1 when it could not start or hung past the test bound (it is then stopped by its id).
int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
               const std::string& outputPath) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The extra entries come before the inherited ones, so a look-up that takes the first match
    // finds them even if the name was already set.
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    // Pointers are taken only once the list is complete, because growing it could move the
    // strings.
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending lets several runs share one log, as the loopback steps do. Descriptor 1 must be
    // opened before it is duplicated onto 2.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 4 * kHungTestTimeout;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After the kill a blocking wait reaps the child, so no zombie is left behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal has no exit status and gives -1, which no real status (0 to 255)
    // can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string temporaryOutputPath() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velora-netns-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

// Inside the namespace: only loopback, set up for multicast. An empty answer means ready.
std::string prepareLoopback() {
    // The interfaces of this process's own network namespace.
    std::vector<std::string> interfaces;
    std::ifstream devices("/proc/self/net/dev");
    for (std::string line; std::getline(devices, line);) {
        // The heading lines hold no colon and are skipped. For "    lo: 0" the colon is at 6 and
        // the name starts at 4, so two characters, "lo", are taken.
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto start = line.find_first_not_of(' ');
        interfaces.push_back(line.substr(start, colon - start));
    }
    // Also catches the marker being set in an ordinary network, before any interface is changed.
    if (interfaces != std::vector<std::string>{"lo"}) return "the namespace holds more than loopback";
    const std::string log = temporaryOutputPath();
    // The order matters: the kernel refuses a route over an interface that is still down.
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "set", "lo", "multicast", "on"},
        {"ip", "route", "add", "224.0.0.0/4", "dev", "lo"},
    };
    for (const auto& step : steps) {
        if (runProgram(step, {}, log) != 0) {
            const std::string text = fileText(log);
            std::filesystem::remove(log);
            return "\"" + step[0] + " " + step[1] + " " + step[2] + "\" failed: " + text;
        }
    }
    std::filesystem::remove(log);
    return {};
}

} // namespace

bool privateNetworkRequired() { return ::geteuid() == 0; }

PrivateNetworkRun runInPrivateNetwork() {
    if (std::getenv(kMarker)) {
        static std::once_flag once;
        static std::string problem;
        // Loopback is prepared once per process; later calls get the same stored answer, a failure
        // included.
        std::call_once(once, [] { problem = prepareLoopback(); });
        if (!problem.empty()) return {PrivateNetworkRun::Outcome::unavailable, problem};
        return {PrivateNetworkRun::Outcome::inside, {}};
    }
    // There is a current test only while one runs, so this must be called from within a test.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> arguments = {"unshare", "--net"};
    // An ordinary user may make a network namespace only along with a user namespace; being mapped
    // to root there allows the child to set up loopback.
    if (::geteuid() != 0) {
        arguments.push_back("--user");
        arguments.push_back("--map-root-user");
    }
    arguments.push_back("--");
    arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    arguments.push_back(filter);
    const std::string output = temporaryOutputPath();
    // A probe first: can a namespace be made here at all?
    std::vector<std::string> probe(arguments.begin(), arguments.end() - 2);
    // The probe drops the last two arguments, the test program and its filter, and keeps the "--":
    // "unshare --net -- true" for root.
    probe.push_back("true");
    if (runProgram(probe, {}, output) != 0) {
        PrivateNetworkRun run{PrivateNetworkRun::Outcome::unavailable, fileText(output)};
        std::filesystem::remove(output);
        return run;
    }
    const int status = runProgram(arguments, {std::string(kMarker) + "=1"}, output);
    PrivateNetworkRun run;
    run.output = fileText(output);
    std::filesystem::remove(output);
    // These phrases must match the messages of RUN_IN_PRIVATE_NETWORK_OR_RETURN. They are looked
    // for first, since a child that skipped for want of a network exits with 0 and would otherwise
    // count as skipped. Passing needs both status 0 and one passed test, so a filter that matched
    // nothing is a failure.
    if (run.output.find("no private network namespace can be made") != std::string::npos ||
        run.output.find("no private network:") != std::string::npos)
        run.outcome = PrivateNetworkRun::Outcome::unavailable;
    else if (status == 0 && run.output.find("[  SKIPPED ] 1 test") != std::string::npos)
        run.outcome = PrivateNetworkRun::Outcome::skipped;
    else
        run.outcome = status == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos
                          ? PrivateNetworkRun::Outcome::passed
                          : PrivateNetworkRun::Outcome::failed;
    return run;
}

} // namespace testkit
