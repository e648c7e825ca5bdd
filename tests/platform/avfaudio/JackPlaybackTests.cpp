#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/RtAudioDevice.hpp"
#include "support/JackAvailability.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <functional>
#include <vector>
#include <atomic>

#include <unistd.h>

using namespace enginetest;

namespace {

constexpr int kPeriod = 256;

// A sawtooth of exactly `kPeriod` frames from the engine's sample time, so any
// stretch of it shows whether frames were lost or repeated.
class Sawtooth : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            float* out = output.channel(c);
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i)
                out[i] = value(cycle.sampleTime + i) * (c == 0 ? 1.0f : -1.0f);
        }
    }
    static float value(AVAudioFramePosition t) {
        return 0.5f * (static_cast<float>(t % kPeriod) / (kPeriod / 2) - 1.0f);
    }
};

// Passes input 0 through and keeps its left channel, up to a fixed capacity.
class Recorder : public AVAudioNode {
public:
    explicit Recorder(std::size_t capacity) : samples_(capacity) {}
    // Records from the next cycle on, until the buffer is full. Any thread.
    void startRecording() { recording_.store(true, std::memory_order_release); }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        cycle.pullInput(0, output);
        if (!recording_.load(std::memory_order_acquire)) return;
        std::size_t n = count_.load(std::memory_order_relaxed);
        for (std::uint32_t i = 0; i < cycle.frameCount && n < samples_.size(); ++i) samples_[n++] = output.channel(0)[i];
        count_.store(n, std::memory_order_release);
    }
    std::size_t count() const { return count_.load(std::memory_order_acquire); }
    float sample(std::size_t i) const { return samples_[i]; }

private:
    std::vector<float> samples_;
    std::atomic<bool> recording_{false};
    std::atomic<std::size_t> count_{0};
};

// Share of the steps after the first sound that are the sawtooth's rise or wrap.
double sawtoothShare(const std::function<float(std::size_t)>& at, std::size_t count, std::size_t& steps) {
    const float rise = 0.5f / (kPeriod / 2);
    const float wrap = rise - 1.0f;
    std::size_t first = 0;
    while (first < count && at(first) == 0.0f) ++first;
    std::size_t good = 0;
    steps = 0;
    for (std::size_t i = first + 1; i < count; ++i) {
        const float d = at(i) - at(i - 1);
        ++steps;
        if (std::fabs(d - rise) < 1e-4f || std::fabs(d - wrap) < 1e-4f) ++good;
    }
    return steps ? static_cast<double>(good) / static_cast<double>(steps) : 0.0;
}

// A JACK server without real-time priority drops a few cycles when the machine is
// busy (the test suite runs in parallel); a wrong signal scores near 0.
constexpr double kRequiredShare = 0.9;

using testkit::jackRequired;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

} // namespace

TEST(JackPlayback, TheEnginePlaysThroughJackAndARecordingClientHearsTheRenderedSignal) {
    const bool serverUp = testkit::jackServerAnswers();
    const bool captureTool = std::system("command -v jack_capture >/dev/null 2>&1") == 0;
    if (!serverUp || !captureTool) {
        if (jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but " << (serverUp ? "jack_capture is missing" : "no JACK server is reachable");
        GTEST_SKIP() << "no JACK server reachable (or jack_capture missing); set VELORA_REQUIRE_JACK=1 to require it";
    }

    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::jack);
    const std::string name = "veloratest" + std::to_string(::getpid());
    engine->setDeviceClientName(name);
    auto saw = std::make_shared<Sawtooth>();
    engine->attach(saw);
    engine->connect(saw, engine->outputNode(), std::nullopt);
    auto started = engine->start();
    ASSERT_TRUE(started) << started.error().localizedDescription();
    EXPECT_NE(engine->openedDeviceName().find("jack"), std::string::npos) << engine->openedDeviceName();

    // Our client's output ports, as the server lists them.
    std::string ports = run("jack_lsp 2>/dev/null | grep -E '^" + name + "[^:]*:'");
    ASSERT_FALSE(ports.empty()) << "the engine's JACK client has no ports";
    const std::string client = ports.substr(0, ports.find(':'));

    const auto file = std::filesystem::temp_directory_path() /
                      ("velora-jack-" + std::to_string(::getpid()) + ".wav");
    std::filesystem::remove(file);
    const std::string command = "jack_capture --daemon -c 2 -d 1 --port '" + client + ":*' '" + file.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    engine->stop();

    auto recording = AVAudioFile::forReading(file);
    ASSERT_TRUE(recording) << recording.error().localizedDescription();
    const auto frames = static_cast<AVAudioFrameCount>((*recording)->length());
    ASSERT_GT(frames, 4u * kPeriod);
    auto buffer = AVAudioPCMBuffer::create((*recording)->processingFormat(), frames);
    ASSERT_TRUE((*recording)->readIntoBuffer(*buffer));
    std::filesystem::remove(file);

    // Every step after the first sound is the sawtooth's rise or its wrap, on the
    // channel that carries it, and the other channel is its inverse: the recording
    // is the rendered signal, frame for frame. (The recorder may list the two ports
    // in either order.)
    const float* ch0 = buffer->floatChannelData()[0];
    const float* ch1 = buffer->floatChannelData()[1];
    const std::size_t count = buffer->frameLength();
    std::size_t steps0 = 0, steps1 = 0;
    const double share0 = sawtoothShare([&](std::size_t i) { return ch0[i]; }, count, steps0);
    const double share1 = sawtoothShare([&](std::size_t i) { return ch1[i]; }, count, steps1);
    const double share = std::max(share0, share1);
    std::size_t inverse = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (std::fabs(ch0[i] + ch1[i]) < 1e-6f) ++inverse;
    EXPECT_GT(std::max(steps0, steps1), 20000u) << "about a second of audio";
    EXPECT_GE(share, kRequiredShare) << "share of frames following the rendered sawtooth; ports: " << ports
                           << " first samples " << ch0[0] << " " << ch0[1] << " " << ch1[0] << " " << ch1[1];
    EXPECT_GE(static_cast<double>(inverse) / static_cast<double>(count), kRequiredShare) << "the channels stay inverse";
}

TEST(JackPlayback, TheInputNodeHearsWhatTheServerFeedsTheEnginesInputs) {
    if (!testkit::jackServerAnswers()) {
        if (jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but no JACK server is reachable";
        GTEST_SKIP() << "no JACK server reachable; set VELORA_REQUIRE_JACK=1 to require it";
    }
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::jack);
    const std::string name = "veloraloop" + std::to_string(::getpid());
    engine->setDeviceClientName(name);

    // The sawtooth plays; the input is recorded and mixed in at volume 0.
    auto saw = std::make_shared<Sawtooth>();
    auto recorder = std::make_shared<Recorder>(48000);
    auto silent = std::make_shared<AVAudioMixerNode>();
    auto final = std::make_shared<AVAudioMixerNode>();
    for (auto node : std::vector<std::shared_ptr<AVAudioNode>>{saw, recorder, silent, final}) engine->attach(node);
    engine->connect(engine->inputNode(), recorder, std::nullopt);
    engine->connect(recorder, silent, std::nullopt);
    silent->setOutputVolume(0);
    engine->connect(saw, final, 0, 0, std::nullopt);
    engine->connect(silent, final, 0, 1, std::nullopt);
    engine->connect(final, engine->outputNode(), std::nullopt);
    auto started = engine->start();
    ASSERT_TRUE(started) << started.error().localizedDescription();

    // Loop the engine's own output back into its input.
    const std::string ports = run("jack_lsp 2>/dev/null | grep -E '^" + name + "[^:]*:'");
    ASSERT_NE(ports.find("inport"), std::string::npos) << "the stream has no inputs: " << ports;
    const std::string client = ports.substr(0, ports.find(':'));
    (void)std::system(("jack_disconnect system:capture_1 '" + client + ":inport 0' >/dev/null 2>&1").c_str());
    ASSERT_EQ(std::system(("jack_connect '" + client + ":outport 0' '" + client + ":inport 0'").c_str()), 0);
    // Recording starts once the loop is closed, however long the tools above took.
    recorder->startRecording();
    testkit::waitUntil([&] { return recorder->count() > 12000; });
    engine->stop();

    const std::size_t count = recorder->count();
    ASSERT_GT(count, 12000u) << "the input node was not rendered";
    std::size_t steps = 0;
    const double share = sawtoothShare([&](std::size_t i) { return recorder->sample(2048 + i); }, count - 2048, steps);
    EXPECT_GT(steps, 4000u);
    EXPECT_GE(share, kRequiredShare) << "the recorded input follows the sawtooth the engine played";
}
