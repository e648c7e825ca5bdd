#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The example a new user runs first: it builds the engine owner, loads the default sounds,
// plays a chord offline and writes a WAV file, which sox reads as two seconds of sound.
TEST(ExampleProgram, WritesATwoSecondChordThatSoxHearsAsSound) {
    // Tests run in the build folder.
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    const fs::path program = fs::absolute(binary ? binary : ".") / "bin" / "pixtorn-chord";
    if (!fs::exists(program)) GTEST_SKIP() << "the example is not built";
    if (testkit::commandOutput("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
    const fs::path wav = fs::temp_directory_path() / ("pixtorn-chord-" + std::to_string(::getpid()) + ".wav");

    const std::string run = testkit::commandOutput("'" + program.string() + "' '" + wav.string() + "' 2>&1");
    EXPECT_NE(run.find("Rendered a two-second chord"), std::string::npos) << run;
    const std::string stat = testkit::commandOutput("sox '" + wav.string() + "' -n stat 2>&1");
    std::smatch length, rms;
    ASSERT_TRUE(std::regex_search(stat, length, std::regex(R"(Length \(seconds\):\s+([0-9.]+))"))) << stat;
    ASSERT_TRUE(std::regex_search(stat, rms, std::regex(R"(RMS\s+amplitude:\s+([0-9.]+))"))) << stat;
    EXPECT_NEAR(std::stod(length[1]), 2.0, 0.01);
    EXPECT_GT(std::stod(rms[1]), 0.01) << "not silent";
    fs::remove(wav);
}

// The same example as a new user records it: the recorder is armed, the chord's first note
// starts the take, and ffprobe reads the export as two-channel PCM of the take's length.
TEST(ExampleProgram, RecordsTheChordAsATwoChannelPCMTake) {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    const fs::path program = fs::absolute(binary ? binary : ".") / "bin" / "pixtorn-chord";
    if (!fs::exists(program)) GTEST_SKIP() << "the example is not built";
    if (testkit::commandOutput("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    const std::string tag = std::to_string(::getpid());
    const fs::path wav = fs::temp_directory_path() / ("pixtorn-chord-out-" + tag + ".wav");
    const fs::path take = fs::temp_directory_path() / ("pixtorn-chord-take-" + tag + ".wav");

    const std::string run = testkit::commandOutput("'" + program.string() + "' '" + wav.string() + "' --record '" +
                                                   take.string() + "' 2>&1");
    EXPECT_NE(run.find("Recorded the take Pixtorn_"), std::string::npos) << run;
    const std::string probe = testkit::commandOutput(
        "ffprobe -v error -show_entries stream=codec_name,channels,duration -of default=noprint_wrappers=1 '" +
        take.string() + "' 2>&1");
    std::smatch codec, channels, duration;
    ASSERT_TRUE(std::regex_search(probe, codec, std::regex(R"(codec_name=(\w+))"))) << probe;
    ASSERT_TRUE(std::regex_search(probe, channels, std::regex(R"(channels=(\d+))"))) << probe;
    ASSERT_TRUE(std::regex_search(probe, duration, std::regex(R"(duration=([0-9.]+))"))) << probe;
    EXPECT_TRUE(codec[1].str().starts_with("pcm_")) << probe;
    EXPECT_EQ(channels[1].str(), "2");
    EXPECT_NEAR(std::stod(duration[1]), 2.0, 0.05) << "the take runs from the first note to the stop";
    fs::remove(wav);
    fs::remove(take);
}

} // namespace
