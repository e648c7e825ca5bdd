/*
 * Sends jack_metro's 440 Hz beeps through a live JACK server into the engine's input ports and
 * checks that three listeners agree on the pitch: a tracker on the microphone node, a separate
 * microphone tracker, and a tap on the node itself. The engine gets its device and client name
 * before it starts, and the ports are connected once the metronome has registered its own. The tap
 * fills a buffer shared under a mutex, which crossingFrequency then measures without the trackers'
 * help. The manager's engine and the audio settings outlive the test, so its last lines replace or
 * reset them.
 */
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLFrequencyTracker.hpp"
#include "framework/Common/Nodes/Analysis/FrequencyTracker/VLMicrophoneTracker.hpp"
#include "framework/Common/Nodes/Input/VLMicrophone.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/CommandOutput.hpp"
#include "support/JackAvailability.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

using testkit::jackRequired;

// The frequency of the loudest stretch of `samples` at `rate` Hz, from the median spacing of its
// zero crossings (a cycle a busy server drops does not move it); 0 when no stretch of 4096
// samples holds a tone.
double crossingFrequency(const std::vector<float>& samples, double rate) {
    // At 44100 Hz a stretch lasts about 93 ms and holds some 41 cycles of 440 Hz, well inside one
    // beep.
    constexpr std::size_t kStretch = 4096;
    // No stretch can begin at samples.size(), so this value means none was found; input shorter
    // than one stretch leaves it so.
    std::size_t best = samples.size();
    double bestEnergy = 0.0;
    // Steps of 1024 samples overlap the stretches by three quarters, so one of them lies wholly
    // inside a beep wherever the beep begins.
    for (std::size_t start = 0; start + kStretch <= samples.size(); start += kStretch / 4) {
        double energy = 0.0;
        for (std::size_t i = start; i < start + kStretch; ++i) energy += double(samples[i]) * samples[i];
        if (energy > bestEnergy) {
            bestEnergy = energy;
            best = start;
        }
    }
    // A mean square of 1e-4 is an RMS level of 0.01; anything quieter counts as silence.
    if (best == samples.size() || bestEnergy / kStretch < 1e-4) return 0.0;
    // Upward crossings, placed by linear interpolation between the samples around them.
    std::vector<double> crossings;
    // Samples of -0.25 and 0.75 put the crossing at i - 1 + 0.25. The divisor cannot be 0, because
    // the first sample is strictly below zero and the second is not.
    for (std::size_t i = best + 1; i < best + kStretch; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back(double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]));
    if (crossings.size() < 3) return 0.0;
    std::vector<double> periods;
    for (std::size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
    // A dropped block spoils one or two spacings out of about 40, which moves a mean but hardly
    // the median.
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return rate / periods[periods.size() / 2];
}

} // namespace

TEST(MicrophoneJACK, JackMetroAt440HzReachesTheMicrophoneAndBothTrackers) {
    const bool serverUp = testkit::jackServerAnswers();
    const bool metroTool = std::system("command -v jack_metro >/dev/null 2>&1") == 0;
    // FAIL() returns from the test, so the skip below is reached when JACK is not required.
    if (!serverUp || !metroTool) {
        if (jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but " << (serverUp ? "jack_metro is missing" : "no JACK server is reachable");
        GTEST_SKIP() << "no JACK server reachable (or jack_metro missing); set VELORA_REQUIRE_JACK=1 to require it";
    }
    VLSettings::setEnableLogging(true);
    const AVAudioFormat savedFormat = VLSettings::audioFormat();
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::jack);
    // The process id keeps parallel runs apart and gives the port search below a prefix of its
    // own.
    const std::string name = "veloramic" + std::to_string(::getpid());
    engine->setDeviceClientName(name);
    VLManager::setEngine(engine);
    (void)engine->inputNode(); // the device records only for a graph with an input node
    auto started = engine->start();
    ASSERT_TRUE(started) << started.error().localizedDescription();
    // The device decides the rate, so it is read after the start, and the format of the nodes
    // below is built from it.
    const double rate = engine->deviceSampleRate();
    const auto format = *AVAudioFormat::standardFormat(rate, 2);
    VLSettings::setAudioFormat(format);

    auto mic = VLMicrophone::create(format);
    ASSERT_NE(mic, nullptr);
    auto tracker = VLFrequencyTracker::create(mic, 4096, 20);
    ASSERT_NE(tracker->internalAU(), nullptr);
    engine->connect(tracker->avAudioNode(), engine->outputNode(), format);
    VLMicrophoneTracker micTracker(4096, 20);
    micTracker.start();
    EXPECT_EQ(micTracker.engine()->sampleRate(), rate) << "the microphone tracker runs at the device's rate";

    std::mutex heardMutex;
    std::vector<float> heard;
    // The callback holds references to locals of this test. It stops adding once four seconds are
    // stored, which spans several beeps.
    mic->avAudioNode()->installTap(0, 1024, std::nullopt, [&](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
        std::lock_guard lock(heardMutex);
        if (heard.size() < static_cast<std::size_t>(rate * 4))
            heard.insert(heard.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + buffer->frameLength());
    });

    // A beep of 900 ms every second, 440 Hz.
    const std::string metroName = "velorametro" + std::to_string(::getpid());
    testkit::ProcessPeer metro({"jack_metro", "-n", metroName, "-f", "440", "-b", "60", "-D", "900", "-a", "1", "-d", "1",
                                "-A", "0.5"});
    ASSERT_TRUE(metro.started());
    std::string metroPort;
    // The metronome registers its port some time after its process starts. The prefix check turns
    // down a port that belongs to another metronome.
    ASSERT_TRUE(testkit::waitUntil([&] {
        metroPort = testkit::jackPortNamed("60_bpm");
        return metroPort.starts_with(metroName);
    }));
    std::istringstream ports(testkit::commandOutput("jack_lsp 2>/dev/null"));
    int connected = 0;
    for (std::string port; std::getline(ports, port);) {
        if (!port.starts_with(name) || port.find("in") == std::string::npos) continue;
        // The quotes keep a port name with spaces in one piece for the shell; a zero exit status
        // counts as a connection made.
        if (std::system(("jack_connect '" + metroPort + "' '" + port + "' >/dev/null 2>&1").c_str()) == 0) ++connected;
    }
    ASSERT_GT(connected, 0) << "no input port of the engine's client took the metronome";

    // Both readings must be within 3 Hz in the same evaluation, so one tracker settling early is
    // not enough.
    const bool tracked = RunLoop::main().runUntil(
        [&] { return std::fabs(tracker->frequency() - 440.0) < 3.0 && std::fabs(micTracker.frequency() - 440.0) < 3.0; },
        testkit::kHungTestSeconds);
    EXPECT_TRUE(tracked) << "frequency tracker " << tracker->frequency() << " Hz, microphone tracker "
                         << micTracker.frequency() << " Hz";
    ASSERT_TRUE(testkit::waitUntil([&] {
        std::lock_guard lock(heardMutex);
        return heard.size() >= static_cast<std::size_t>(rate * 4);
    }));
    // With four seconds stored the callback no longer changes the buffer, so it can be measured
    // below without the lock.
    mic->avAudioNode()->removeTap(0);
    EXPECT_NEAR(crossingFrequency(heard, rate), 440.0, 3.0) << "the microphone node's own output";

    micTracker.stop();
    engine->stop();
    // A fresh engine takes the place of the JACK one, so later tests in this process do not
    // inherit it.
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    VLSettings::setAudioInputEnabled(false);
    VLSettings::setAudioFormat(savedFormat);
}
