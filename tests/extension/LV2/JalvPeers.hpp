#pragma once

// The peers of the tests that play the plug-in in jalv on the JACK server: jalv itself, a
// sequencer of held notes, a recording of jalv's outputs, and a scratch folder per test.

#include "extension/LV2/LV2Identity.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/CommandOutput.hpp"
#include "support/JackAvailability.hpp"
#include "support/LV2PluginHost.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jalvpeers {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_JACK(tool)                                                                  \
    do {                                                                                         \
        if (const auto why = testkit::jackUnavailableReason(tool); !why.empty()) {               \
            if (testkit::jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but " << why;     \
            GTEST_SKIP() << why << "; set VELORA_REQUIRE_JACK=1 to require it";                 \
        }                                                                                        \
    } while (false)

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A folder of this test's own, removed afterwards.
struct Scratch {
    fs::path folder;
    Scratch() {
        folder = fs::temp_directory_path() / ("pixtorn-jalv-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~Scratch() { fs::remove_all(folder); }
};

// jalv running the plug-in from the build tree, its commands written to a pipe held open so
// that it keeps running, its output and errors (a sanitizer's report among them) in a file.
class Jalv {
public:
    // `program` is "jalv" (no window) or a host with a window such as "jalv.gtk3".
    Jalv(const fs::path& folder, std::vector<std::string> options, const std::string& program = "jalv")
        : client_("pixtornjalv" + std::to_string(::getpid())), output_(folder / "jalv.out") {
        const fs::path pipe = folder / "jalv.in";
        ::mkfifo(pipe.c_str(), 0600);
        // Open for reading and writing, so that neither end waits for the other.
        commands_ = ::open(pipe.c_str(), O_RDWR);
        ::setenv("LV2_PATH", testkit::pixtornLV2Folder().c_str(), 1);
        std::vector<std::string> arguments;
#ifdef VELORA_SANITIZER_RUNTIME
        // A sanitizer build's plug-in loads only into a host that has the runtime already; the
        // host's own leaks are not the plug-in's.
        arguments = {"env", std::string("LD_PRELOAD=") + VELORA_SANITIZER_RUNTIME,
                     "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1"};
#endif
        arguments.push_back(program);
        if (program == "jalv") arguments.push_back("-x");
        arguments.insert(arguments.end(), {"-n", client_});
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(lv2identity::kPluginURI);
        peer_ = std::make_unique<testkit::ProcessPeer>(arguments, output_.string(), pipe.string(), true);
    }
    ~Jalv() {
        peer_.reset();
        if (commands_ >= 0) ::close(commands_);
    }

    const std::string& client() const { return client_; }
    bool started() const { return peer_->started(); }
    // Waits until the server lists the plug-in's right output.
    // Another host's port of the same name on the server does not count.
    bool waitForPorts() const {
        const std::string wanted = client_ + ":" + lv2identity::kRightOutputSymbol;
        return testkit::waitUntil([&] {
            std::istringstream lines(testkit::commandOutput("jack_lsp 2>/dev/null"));
            for (std::string line; std::getline(lines, line);)
                if (line == wanted) return true;
            return false;
        });
    }
    void command(const std::string& line) const {
        const std::string text = line + "\n";
        (void)!::write(commands_, text.data(), text.size());
    }
    std::string output() const { return readFile(output_); }
    // Ends jalv with SIGTERM and waits for it.
    void stop() { peer_.reset(); }

private:
    std::string client_;
    fs::path output_;
    int commands_ = -1;
    std::unique_ptr<testkit::ProcessPeer> peer_;
};

// jack_midiseq looping one held note on middle C: on for most of each 2-second loop.
inline std::unique_ptr<testkit::ProcessPeer> startSequencer(const std::string& name, const std::string& target) {
    auto peer = std::make_unique<testkit::ProcessPeer>(
        std::vector<std::string>{"jack_midiseq", name, "96000", "0", "60", "90000"});
    testkit::waitUntil([&] { return !testkit::commandOutput("jack_lsp '" + name + ":out' 2>/dev/null").empty(); });
    std::system(("jack_connect '" + name + ":out' '" + target + "' >/dev/null 2>&1").c_str());
    return peer;
}

// `seconds` of the plug-in's two outputs as jack_capture records them: the left channel.
inline std::vector<float> record(const Jalv& jalv, const fs::path& folder, int seconds, double& rate) {
    const fs::path file = folder / "take.wav";
    const std::string command = "jack_capture --daemon -c 2 -d " + std::to_string(seconds) + " --port '" +
                                jalv.client() + ":out_*' '" + file.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    auto recording = AVAudioFile::forReading(file);
    if (!recording) return {};
    const auto frames = static_cast<AVAudioFrameCount>((*recording)->length());
    auto buffer = AVAudioPCMBuffer::create((*recording)->processingFormat(), frames);
    if (!buffer || !(*recording)->readIntoBuffer(*buffer)) return {};
    rate = (*recording)->processingFormat().sampleRate();
    const float* left = buffer->floatChannelData()[0];
    return std::vector<float>(left, left + buffer->frameLength());
}

} // namespace jalvpeers
