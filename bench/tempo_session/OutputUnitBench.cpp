// The tempo session's output-unit render callback per 256-frame cycle, with the session
// enabled and requests pending, against a plain loop doing the same session capture, beat
// query and commit and zeroing the same buffers (the anchor).
//
// An enabled session must not reach the network: the program runs itself again in a network
// namespace of its own with no interface up (unshare, with a user namespace when not root),
// where the session is enabled but sends nothing. Where no namespace can be made it runs with
// the session off and says so in each label.

#include "app/TempoSession/SequencerAU.hpp"
#include "tests/app/TempoSession/TempoSessionTestKit.hpp"

#include "platform/foundation/HostClock.hpp"
#include "platform/link/LinkSession.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint32_t kFrames = tempotest::CycleDriver::kFrames;
constexpr const char* kInsideVariable = "VELORA_BENCH_PRIVATE_NETWORK";

bool sessionMayBeEnabled() { return std::getenv(kInsideVariable) != nullptr; }

void label(benchmark::State& state) { state.SetLabel(sessionMayBeEnabled() ? "session enabled" : "session off (no namespace)"); }

void BM_OutputUnitRenderCallback(benchmark::State& state) {
    ::setenv("VELORA_AUDIO_DEVICE", "null", 1);
    std::uint64_t ticks = 0;
    auto engine = SequencerAU::create(120.0, [&ticks](std::uint32_t, double beat) { ticks += beat > -1e9; });
    if (sessionMayBeEnabled()) engine->linkRef()->setEnabled(true);
    tempotest::CycleDriver driver(*engine);
    std::uint64_t cycle = 0;
    for (auto _ : state) {
        // Requests pending in every cycle: a start or stop, a tempo and a quantum.
        engine->setIsPlaying((cycle & 1) == 0);
        engine->setBpm(100.0 + static_cast<double>(cycle % 40));
        engine->setQuantum((cycle & 2) ? 4.0 : 3.0);
        benchmark::DoNotOptimize(driver.cycle());
        ++cycle;
    }
    benchmark::DoNotOptimize(ticks);
    label(state);
}
BENCHMARK(BM_OutputUnitRenderCallback);

void BM_AnchorCaptureBeatCommitAndZero(benchmark::State& state) {
    auto session = platform::LinkSession::create(120.0);
    if (sessionMayBeEnabled()) session->setEnabled(true);
    std::array<std::vector<std::int16_t>, 2> buffers;
    for (auto& channel : buffers) channel.assign(kFrames, 0);
    for (auto _ : state) {
        for (auto& channel : buffers) std::memset(channel.data(), 0, kFrames * 2);
        auto& captured = session->captureAudioSessionState();
        benchmark::DoNotOptimize(captured.beatAtTime(mach_absolute_time(), 4.0));
        session->commitAudioSessionState(captured);
        benchmark::ClobberMemory();
    }
    label(state);
}
BENCHMARK(BM_AnchorCaptureBeatCommitAndZero);

// True when `unshare` with these options runs a program.
bool namespaceCanBeMade(std::vector<std::string> arguments) {
    arguments.push_back("true");
    std::vector<char*> args;
    for (auto& a : arguments) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "unshare", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!sessionMayBeEnabled()) {
        // Once more inside a private network namespace; on failure the session stays off here.
        std::vector<std::string> arguments = {"unshare", "--net"};
        if (::geteuid() != 0) {
            arguments.push_back("--user");
            arguments.push_back("--map-root-user");
        }
        arguments.push_back("--");
        if (namespaceCanBeMade(arguments)) {
            char self[4096] = {};
            const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
            if (length > 0) {
                arguments.push_back(std::string(self, static_cast<std::size_t>(length)));
                for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
                std::vector<char*> args;
                for (auto& a : arguments) args.push_back(a.data());
                args.push_back(nullptr);
                ::setenv(kInsideVariable, "1", 1);
                ::execvp("unshare", args.data());
                ::unsetenv(kInsideVariable);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
