#include "framework/Common/Nodes/Playback/Sampler/SFZTesting.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

using samplertest::SFZFolder;
using Buffer = VeloraCore::MappedSampleBuffer;

namespace {

class VLSamplerSFZ : public SFZFolder {
protected:
    bool loggedLine(const platform::CapturedLog& log, const std::string& text) {
        for (const auto& m : log.messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(VLSamplerSFZ, GroupLinesSetKeysAndEachRegionLoadsOneSample) {
    writeWav("a.wav", 0.2f);
    writeWav("b.wav", 0.4f);
    platform::CapturedLog log;
    const VLSFZLoadResult result = sampler->loadSFZ(writeText("i.sfz",
        "<group> key=48\n"
        "<region> lovel=0 hivel=64 sample=a.wav\n"
        "<region> lovel=65 hivel=127\n"
        "lokey=0 hikey=127 key=70\n"
        "<global> lokey=1\n"
        "<group> lokey=50 hikey=60 pitch_keycenter=55\n"
        "<region> loop_mode=loop_continuous loop_start=10 loop_end=3000 sample=b.wav\n"));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(names(result.loaded), (std::vector<std::string>{"a.wav", "a.wav", "b.wav"}))
        << "a region without a sample reuses the last one";
    ASSERT_NE(at(48, 10), nullptr);
    EXPECT_EQ(at(48, 10)->maximumVelocity, 64);
    ASSERT_NE(at(48, 100), nullptr);
    EXPECT_EQ(at(48, 100)->minimumVelocity, 65) << "the second region has the second line's velocities";
    EXPECT_EQ(at(47, 10), nullptr) << "opcodes off group and region lines change nothing";
    const Buffer* b = at(52, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->noteNumber, 55);
    EXPECT_TRUE(b->isLooping);
    EXPECT_EQ(b->loopEndPoint, 3000.0f);
    EXPECT_TRUE(loggedLine(log, "load 48 130.81279 NN range 48-48 vel 0-64 a.wav")) << "the load line";
    EXPECT_TRUE(loggedLine(log, "load 48 130.81279 NN range 48-48 vel 65-127 a.wav"));
}

TEST_F(VLSamplerSFZ, ValuesAreEightBitUnsignedAndBackslashesStay) {
    struct Case { const char* name; std::string sfz; std::vector<std::string> loaded, failed; unsigned note; int root; };
    const Case cases[] = {
        {"a key above 255 is skipped", "<group> key=300\n<region> sample=a.wav\n", {"a.wav"}, {}, 60, 60},
        {"a key of 200 is taken", "<group> pitch_keycenter=200\n<region> sample=a.wav\n", {"a.wav"}, {}, 60, 200},
        {"a negative key is skipped", "<group> lokey=-1 pitch_keycenter=+61\n<region> sample=a.wav\n", {"a.wav"}, {}, 0, 61},
        {"backslashes are part of the name", "<region> sample=Sub\\a.wav\n", {}, {"Sub\\a.wav"}, 0, -1},
        {"no region names a sample", "<group> key=60\n<region> lovel=1\n", {}, {}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        writeWav("a.wav");
        writeWav("Sub/a.wav");
        writeText("i.sfz", c.sfz);
        const VLSFZLoadResult result = sampler->loadSFZ(dir, "i.sfz");
        EXPECT_EQ(names(result.loaded), c.loaded);
        EXPECT_EQ(names(result.failed), c.failed);
        if (c.root >= 0) {
            ASSERT_NE(at(c.note), nullptr);
            EXPECT_EQ(at(c.note)->noteNumber, c.root);
        }
    }
}

TEST_F(VLSamplerSFZ, AnUnreadableFileIsLoggedAndTheVoicesRestart) {
    platform::CapturedLog log;
    const VLSFZLoadResult result = sampler->loadSFZ(dir / "missing.sfz");
    EXPECT_FALSE(result.fileRead);
    EXPECT_TRUE(loggedLine(log, "Could not load SFZ: "));
    EXPECT_TRUE(core().isKeyMapValid());
    EXPECT_FALSE(core().stoppingAllVoices);
}
