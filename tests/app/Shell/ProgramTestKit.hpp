#pragma once

// What the tests of the standalone program as a process share: a private home for its files
// and the level of a recording it made.

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "support/Waiting.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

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

// The mean square of a recording's samples over every channel; none when it cannot be read.
inline std::optional<double> meanSquare(const std::filesystem::path& file) {
    auto recording = AVAudioFile::forReading(file);
    if (!recording) return std::nullopt;
    const auto frames = static_cast<AVAudioFrameCount>((*recording)->length());
    if (frames == 0) return std::nullopt;
    auto buffer = AVAudioPCMBuffer::create((*recording)->processingFormat(), frames);
    if (!(*recording)->readIntoBuffer(*buffer)) return std::nullopt;
    double sum = 0;
    std::size_t count = 0;
    for (std::uint32_t c = 0; c < buffer->format().channelCount(); ++c)
        for (std::uint32_t f = 0; f < buffer->frameLength(); ++f, ++count)
            sum += double(buffer->floatChannelData()[c][f]) * buffer->floatChannelData()[c][f];
    return count ? sum / double(count) : 0.0;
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
        const std::string command = "jack_capture --daemon -c 2 -d 1 --port '" + client + ":*' '" + take.string() +
                                    "' >'" + log.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::ostringstream printed;
            printed << std::ifstream(log).rdbuf();
            lastTake = "jack_capture of " + client + " failed: " + printed.str();
            return false;
        }
        const double level = meanSquare(take).value_or(0);
        lastTake = "mean square of the last take of " + client + " " + std::to_string(level);
        return level > 1e-6;
    });
}
