#pragma once

// What the tests of the standalone program as a process share: a private home for its files
// and the level of a recording it made.

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/CommandOutput.hpp"
#include "support/OwnJackServer.hpp"
#include "support/Waiting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// A folder of the test's own with a private home for the program's files.
struct ProgramFolder {
    ProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixtorn-program-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ProgramFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::map<std::string, std::string> home() const {
        return {{"XDG_DATA_HOME", path + "/data"}, {"XDG_CONFIG_HOME", path + "/config"},
                {"XDG_CACHE_HOME", path + "/cache"}, {"XDG_STATE_HOME", path + "/state"}};
    }
    std::string path;
};

// A recording's samples, one vector per channel, and its rate; none when it cannot be read.
struct Recording {
    double rate = 0;
    std::vector<std::vector<float>> channels;
};
inline std::optional<Recording> readRecording(const std::filesystem::path& file) {
    auto recording = AVAudioFile::forReading(file);
    if (!recording) return std::nullopt;
    const auto frames = static_cast<AVAudioFrameCount>((*recording)->length());
    if (frames == 0) return std::nullopt;
    auto buffer = AVAudioPCMBuffer::create((*recording)->processingFormat(), frames);
    if (!(*recording)->readIntoBuffer(*buffer)) return std::nullopt;
    Recording read;
    read.rate = (*recording)->fileFormat().sampleRate();
    for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c)
        read.channels.emplace_back(buffer->floatChannelData()[c], buffer->floatChannelData()[c] + buffer->frameLength());
    return read;
}

// The mean square of a recording's samples over every channel; none when it cannot be read.
inline std::optional<double> meanSquare(const std::filesystem::path& file) {
    const auto recording = readRecording(file);
    if (!recording) return std::nullopt;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& channel : recording->channels)
        for (const float sample : channel) {
            sum += double(sample) * sample;
            ++count;
        }
    return count ? sum / double(count) : 0.0;
}

// The JACK client of the program on the server of JACK_DEFAULT_SERVER, once it has ports
// (waited for up to the hung-test bound); "" when none came.
inline std::string programJackClient() {
    std::string client;
    testkit::waitUntil([&] {
        const std::string ports = testkit::commandOutput("jack_lsp 2>/dev/null | grep -E '^Primara_Pixtorn[^:]*:'");
        client = ports.substr(0, ports.find(':'));
        return !ports.empty();
    });
    return client;
}

// The shell command that records a take of `seconds` of the JACK client's ports with jack_capture
// into `take`, what it prints going to `log`. A take that does not end a while after its length
// is killed and fails: on a loaded machine the server can flood a closing jack_capture with
// late-cycle notices until the socket between them is full, and then each waits for the other
// for good.
inline std::string jackCaptureCommand(const std::string& client, double seconds, const std::string& take,
                                      const std::string& log) {
    return "timeout -k 5 " + std::to_string(static_cast<int>(seconds) + 30) + " jack_capture --daemon -c 2 -d " +
           std::to_string(seconds) + " --port '" + client + ":*' '" + take + "' >'" + log + "' 2>&1";
}

// Records one-second takes of the JACK client's ports with jack_capture into `folder` until one
// is not silent (true) or the hung-test bound passes; `lastTake` tells of the last take, for a
// failure message: its mean square, or what jack_capture printed when it recorded nothing.
// `beforeEachTake` (when given) runs before each take: a test that plays a note there plays it
// anew, since a note held while a loaded machine delays the takes may have died away.
inline bool heardThroughJack(const std::string& client, const std::string& folder, std::string& lastTake,
                             const std::function<void()>& beforeEachTake = {}) {
    const auto take = std::filesystem::path(folder) / "take.wav";
    const auto log = std::filesystem::path(folder) / "take.log";
    return testkit::waitUntil([&] {
        std::filesystem::remove(take);
        if (beforeEachTake) beforeEachTake();
        const int status = std::system(jackCaptureCommand(client, 1, take.string(), log.string()).c_str());
        if (status != 0) {
            std::ostringstream printed;
            printed << std::ifstream(log).rdbuf();
            lastTake = "jack_capture of " + client + " failed (status " + std::to_string(status) + "): " + printed.str();
            return false;
        }
        const double level = meanSquare(take).value_or(0);
        // Digital silence and a sound too quiet to count tell different faults apart.
        float peak = 0;
        if (const auto recording = readRecording(take))
            for (const auto& channel : recording->channels)
                for (const float sample : channel) peak = std::max(peak, std::abs(sample));
        std::ostringstream told;
        told << "mean square of the last take of " << client << " " << level << ", peak " << peak;
        lastTake = told.str();
        // jack_capture records silence, and ends well, when no port has the name it was given:
        // what it printed tells a client that went from one that plays nothing.
        std::ostringstream printed;
        printed << std::ifstream(log).rdbuf();
        if (level <= 1e-6 && !printed.str().empty()) lastTake += "; jack_capture printed: " + printed.str();
        return level > 1e-6;
    });
}

// The first of `tools` that is not installed, as "<tool> is missing"; empty when all are.
inline std::string toolMissing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is missing";
    return {};
}

using testkit::OwnJackServer;
