/*
 * Loads generated presets into a sampler and compares what it hands back with what went in. SetUp
 * creates a temporary directory named after the process id and fills it with two samples, which
 * the presets refer to by path; TearDown deletes it. One test also sends the preset through
 * Python's property list reader and writer, the other checks a load that fails.
 */
#include "framework/Common/Internals/Presets/AVAudioUnitSampler+PresetLoading.hpp"

#include "framework/Common/Internals/Presets/VLPresetManager.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/CommandOutput.hpp"
#include "support/GeneratedSamples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SamplerPresetLoading : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sampler-preset-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The second name holds a space and characters that XML must escape, so a path that is not
        // escaped properly would not survive the round trip.
        for (const char* name : {"beat.wav", "down & <beat>.wav"})
            ASSERT_TRUE(testkit::writeSample(dir / name, {.frames = 2000, .instrumentData = false, .loop = {}}));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    AVAudioUnitSampler sampler;
};

TEST_F(SamplerPresetLoading, APresetRoundTripsThroughTheSamplerAndPythonsPlistlib) {
    const auto made = VLPresetManager::presetWithFilePaths({(dir / "beat.wav").string(), (dir / "down & <beat>.wav").string()},
                                                           true);
    ASSERT_TRUE(setPreset(sampler, made));
    const auto loaded = preset(sampler);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, made);

    // plistlib reads what the sampler gave back and writes it again; the sampler takes that too.
    const auto ours = dir / "ours.plist", theirs = dir / "theirs.plist";
    ASSERT_TRUE(PropertyListSerialization::writeXML(PropertyListValue(*loaded), ours));
    // Single quotes keep each path one shell argument. The preset was made with one-shot on, so
    // the printed trigger mode is 11, followed by the newline that print adds.
    const std::string out = testkit::commandOutput(
        "/usr/bin/python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
        "plistlib.dump(d, open(sys.argv[2],'wb')); print(d['Instrument']['Layers'][0]['trigger mode'])\" '" +
        ours.string() + "' '" + theirs.string() + "'");
    EXPECT_EQ(out, "11\n");
    const auto reread = PropertyListSerialization::readXML(theirs);
    ASSERT_TRUE(reread) << reread.error().description();
    EXPECT_EQ(*reread->dictionary(), made);
    AVAudioUnitSampler another;
    ASSERT_TRUE(setPreset(another, *reread->dictionary()));
    EXPECT_EQ(preset(another), made);
}

TEST_F(SamplerPresetLoading, APresetWithAMissingFileIsLoggedAndTheSamplerKeepsItsPreset) {
    const auto good = VLPresetManager::presetWithFilePaths({(dir / "beat.wav").string()}, true);
    ASSERT_TRUE(setPreset(sampler, good));
    // The capture starts after the good preset is loaded, just ahead of the load that must fail.
    platform::CapturedLog log;
    EXPECT_FALSE(setPreset(sampler, VLPresetManager::presetWithFilePaths({(dir / "gone.wav").string()}, true)));
    const auto messages = log.messages();
    EXPECT_TRUE(std::ranges::any_of(
        messages, [](const std::string& m) { return m.find("Set sampler preset fail") != std::string::npos; }));
    // A refused preset must not disturb the one loaded before it.
    EXPECT_EQ(preset(sampler), good);
}

} // namespace
