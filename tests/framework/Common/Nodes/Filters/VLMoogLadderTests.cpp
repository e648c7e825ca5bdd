/*
 * Checks the presets of the Moog ladder node and the text it logs for its current values. Each
 * preset sets cutoff and resonance together, and the values are read back from the node; the text
 * is read from a captured log, which is why logging is turned on in the fixture.
 */
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MoogLadderNode : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }
};

TEST_F(MoogLadderNode, PresetsSetBothValuesThroughTheSetters) {
    auto ladder = VLMoogLadder::create();
    ladder->presetFogMoogLadder();
    EXPECT_EQ(ladder->cutoffFrequency(), 515.578);
    EXPECT_EQ(ladder->resonance(), 0.206);
    ladder->presetDullNoiseMoogLadder();
    EXPECT_EQ(ladder->cutoffFrequency(), 3088.157);
    EXPECT_EQ(ladder->resonance(), 0.075);
    EXPECT_EQ(VLMoogLadder::cutoffFrequencyRange, (ClosedRange<double>{12.0, 22050.0}));
    EXPECT_EQ(VLMoogLadder::defaultResonance, 0.5);
}

TEST_F(MoogLadderNode, PresetTextIsFiveEntriesWithThreeDecimals) {
    auto ladder = VLMoogLadder::create();
    ladder->presetFogMoogLadder();
    // Capturing starts after the preset is applied, so only messages from the printing call and
    // later are held.
    platform::CapturedLog log;
    ladder->printCurrentValuesAsPreset();
    std::vector<std::string> lines;
    for (const std::string& m : log.messages())
        if (m.find("printCurrentValuesAsPreset") != std::string::npos) lines.push_back(m);
    ASSERT_EQ(lines.size(), 5u);
    // Each entry is searched for inside its log line, since the line also carries the function's
    // name. The last entry includes a newline of its own.
    const char* expected[] = {"public func presetSomeNewMoogLadderFilter() {", "    cutoffFrequency = 515.578",
                              "    resonance = 0.206", "    ramp duration = 0.000", "}\n"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

} // namespace
