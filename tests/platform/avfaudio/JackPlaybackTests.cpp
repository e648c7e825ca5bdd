#include "EngineTestNodes.hpp"

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/RtAudioDevice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

bool jackRequired() {
    const char* v = std::getenv("VELORA_REQUIRE_JACK");
    return v && *v && std::string(v) != "0";
}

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
    const bool serverUp = std::system("jack_lsp >/dev/null 2>&1") == 0;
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

    // Skip what came before the engine's audio reached the recorder.
    const float* left = buffer->floatChannelData()[0];
    const float* right = buffer->floatChannelData()[1];
    AVAudioFrameCount first = 0;
    while (first < buffer->frameLength() && left[first] == 0.0f) ++first;
    ASSERT_LT(first + 2 * kPeriod, buffer->frameLength()) << "the recording holds no signal";

    // Every step is the sawtooth's rise or its wrap, and the right channel is the
    // left inverted: the recording is the rendered signal, frame for frame.
    const float rise = 0.5f / (kPeriod / 2);
    const float wrap = rise - 1.0f;
    std::size_t steps = 0, good = 0;
    for (AVAudioFrameCount i = first + 1; i < buffer->frameLength(); ++i) {
        const float d = left[i] - left[i - 1];
        ++steps;
        if ((std::fabs(d - rise) < 1e-4f || std::fabs(d - wrap) < 1e-4f) && std::fabs(left[i] + right[i]) < 1e-6f)
            ++good;
    }
    EXPECT_GT(steps, 20000u) << "about a second of audio";

    EXPECT_GE(static_cast<double>(good) / static_cast<double>(steps), 0.99)
        << good << " of " << steps << " frames follow the rendered sawtooth";
}
