/*
 * Plays a generated tone through a player into a real JACK server, has jack_capture record the
 * engine's output ports, and measures length and pitch of what was recorded. The small helpers
 * read jack_lsp's text output to find the ports and to tell when the recorder is attached, and a
 * listening routine reduces each recorded channel to three numbers. The steps depend on their
 * order: the engine starts before its rate is read, the tone is written at that rate, and playback
 * begins only after the recorder is connected. A take disturbed by an xrun is not measured but
 * played again, and a run without an undisturbed take ends as skipped.
 */
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/CommandOutput.hpp"
#include "support/JackAvailability.hpp"
#include "support/JackXrunWatch.hpp"
#include "support/ProcessPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <unistd.h>

namespace {

// The output ports of the JACK client `client`, as jack_lsp lists them.
std::vector<std::string> outputPorts(const std::string& client) {
    std::vector<std::string> ports;
    std::istringstream listed(testkit::commandOutput("jack_lsp -p 2>/dev/null"));
    std::string port;
    for (std::string line; std::getline(listed, line);) {
        // jack_lsp prints a port name at the start of a line and its properties indented below it,
        // so an unindented line sets the port that the following indented lines describe.
        if (!line.starts_with("\t") && !line.starts_with(" ")) {
            port = line;
            continue;
        }
        // The colon ends the client name, so that client "abc1" does not also match the ports of
        // "abc12".
        if (port.starts_with(client + ":") && line.find("output") != std::string::npos) ports.push_back(port);
    }
    return ports;
}

// Whether `port` feeds at least one other port.
bool isConnected(const std::string& port) {
    std::istringstream listed(testkit::commandOutput("jack_lsp -c '" + port + "' 2>/dev/null"));
    std::string line;
    int lines = 0;
    while (std::getline(listed, line)) ++lines;
    // The first line is the port itself and its connections follow, so one line means unconnected
    // and no lines means that jack_lsp listed nothing for the name.
    return lines > 1;
}

// What a recording holds: the stretch above a threshold and the tone's frequency in it,
// from the count of rising zero crossings over that stretch.
struct Heard {
    std::size_t first = 0;
    std::size_t frames = 0;
    double frequency = 0;
};

// Works in two passes: the first finds the outermost samples above the threshold, the second
// counts rising zero crossings between them. Samples inside the stretch may fall below the
// threshold, as a tone does twice per period, without ending it. A recording that never exceeds
// the threshold returns all zeros.
Heard listen(const std::vector<float>& samples, double rate, float threshold) {
    Heard heard;
    std::size_t last = 0;
    bool found = false;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) {
            if (!found) heard.first = i;
            found = true;
            last = i;
        }
    if (!found) return heard;
    // Both ends belong to the stretch: first 10 and last 14 make 5 frames.
    heard.frames = last - heard.first + 1;
    std::size_t rising = 0;
    double firstRise = -1, lastRise = -1;
    for (std::size_t i = heard.first + 1; i <= last; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Places the crossing between the two samples by linear interpolation. With -0.1 at i
            // - 1 and 0.3 at i the quotient is -0.1 / -0.4, so the crossing lies at i - 1 + 0.25.
            const double at = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (firstRise < 0) firstRise = at;
            lastRise = at;
            ++rising;
        }
    // N rises enclose N - 1 periods: 3 rises spanning 200 frames at 44100 Hz give 2 * 44100 / 200
    // = 441 Hz. A single rise spans no period and leaves the frequency at 0.
    if (rising > 1) heard.frequency = double(rising - 1) * rate / (lastRise - firstRise);
    return heard;
}

} // namespace

TEST(PlayerJACK, AFileAPlayerPlaysIsRecordedByJackCaptureWithItsToneAndLength) {
    if (const auto why = testkit::jackUnavailableReason("jack_capture"); !why.empty()) {
        // A missing server or recorder normally skips the test; only where JACK is required does
        // it fail.
        if (testkit::jackRequired()) FAIL() << "VELORA_REQUIRE_JACK is set but " << why;
        GTEST_SKIP() << why << "; set VELORA_REQUIRE_JACK=1 to require it";
    }
    VLSettings::setEnableLogging(true);
    const AVAudioFormat savedFormat = VLSettings::audioFormat();
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::jack);
    // The process id keeps the client names of parallel runs apart, and outputPorts later finds
    // the ports by this same name.
    const std::string name = "veloraplayer" + std::to_string(::getpid());
    engine->setDeviceClientName(name);
    VLManager::setEngine(engine);
    auto started = engine->start();
    ASSERT_TRUE(started) << started.error().localizedDescription();
    const double rate = engine->deviceSampleRate();
    const auto format = *AVAudioFormat::standardFormat(rate, 2);
    VLSettings::setAudioFormat(format);

    // One second of a 440 Hz tone at half scale, at the server's rate.
    const auto folder = std::filesystem::temp_directory_path() / ("player-jack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto tone = folder / "tone.wav";
    const auto frames = static_cast<AVAudioFrameCount>(rate);
    {
        // The enclosing block releases the writer before a player opens the same path.
        auto writer = AVAudioFile::forWriting(tone, audioSettings(format));
        ASSERT_TRUE(writer);
        auto buffer = AVAudioPCMBuffer::create(format, frames);
        buffer->setFrameLength(frames);
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                buffer->floatChannelData()[c][i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate));
        ASSERT_TRUE((*writer)->writeFromBuffer(*buffer));
    }
    // The server can drop a late client's cycle on a loaded machine: a take it reported an
    // xrun in is played again.
    testkit::JackXrunWatch watch;
    ASSERT_TRUE(watch.connected());
    bool clean = false;
    for (int take = 1; take <= testkit::kJackTakes && !clean; ++take) {
        // Clears the count so that it covers this take alone.
        watch.reset();
        auto player = VLPlayer::create(tone);
        ASSERT_TRUE(player);
        engine->connect(player->outputNode(), engine->outputNode(), format);
        std::vector<std::string> ports;
        ASSERT_TRUE(testkit::waitUntil([&] {
            ports = outputPorts(name);
            return ports.size() >= 2;
        })) << "the engine's client has no output ports";

        // The recorder runs for a fixed time; the tone plays once it is connected.
        const auto recording = folder / ("heard-" + std::to_string(take) + ".wav");
        // Eight seconds leave room for connecting and for the one-second tone; listen cuts off the
        // silence around it. The take number in the file name keeps a repeated take from reading
        // an earlier recording.
        testkit::ProcessPeer capture({"jack_capture", "--daemon", "-d", "8", "-c", "2", "-p", ports[0], "-p",
                                      ports[1], recording.string()});
        ASSERT_TRUE(capture.started());
        ASSERT_TRUE(testkit::waitUntil([&] { return isConnected(ports[0]) && isConnected(ports[1]); }))
            << "jack_capture did not connect to the engine's ports";
        int completions = 0;
        player->completionHandler = [&] { ++completions; };
        player->play();
        // The handler is delivered through the main run loop, so waiting without running that loop
        // would never see the completion.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return completions == 1; }, testkit::kHungTestSeconds));
        // The recorder must have exited before its WAV is opened, or the length read could be that
        // of an unfinished recording.
        capture.wait();
        engine->disconnectNodeOutput(player->outputNode());
        // Leaves the recording unread and `clean` false, so the loop goes on if takes remain.
        if (watch.count() > 0) continue;
        clean = true;

        auto heardFile = AVAudioFile::forReading(recording);
        ASSERT_TRUE(heardFile) << "jack_capture wrote no file";
        const auto length = static_cast<AVAudioFrameCount>((*heardFile)->length());
        auto buffer = AVAudioPCMBuffer::create((*heardFile)->processingFormat(), length);
        ASSERT_TRUE((*heardFile)->readIntoBuffer(*buffer, length));
        for (AVAudioChannelCount c = 0; c < 2; ++c) {
            const std::vector<float> samples(buffer->floatChannelData()[c],
                                             buffer->floatChannelData()[c] + buffer->frameLength());
            // The threshold is a tenth of the tone's peak of 0.5. A sine passes it within about 2%
            // of a period, so very little of the tone's start and end is cut off.
            const Heard heard = listen(samples, rate, 0.05f);
            // Within one server cycle and a period of the tone at each end.
            EXPECT_NEAR(static_cast<double>(heard.frames), static_cast<double>(frames),
                        2.0 * (engine->deviceBufferFrames() + rate / 440.0))
                << c;
            EXPECT_NEAR(heard.frequency, 440.0, 2.0) << c;
        }
    }
    engine->stop();
    // The manager and the settings are shared by the whole process, so a fresh engine and the
    // saved format replace what this test installed.
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    VLSettings::setAudioFormat(savedFormat);
    std::filesystem::remove_all(folder);
    if (!clean) GTEST_SKIP() << "the server reported xruns in each of " << testkit::kJackTakes << " takes";
}
