/*
 * Checks what a VLAudioFile opened for reading reports about itself: name parts, MIME type,
 * counts, format, samples, peak level and asset. The tests write a small file through the
 * fixtures, open it and compare the getters with the data that went in. The samples and the asset
 * are made on first use and then kept, so some tests read a getter twice, or change a value in
 * between, to see which one comes back.
 */
#include "AudioFileFixtures.hpp"

#include <limits>

namespace {

using fixtures::AudioFileTest;
using Base = VLAudioFile::BaseDirectory;
namespace fs = std::filesystem;

using VLAudioFileFactsTest = AudioFileTest;
// The smallest positive normal float, about 1.18e-38, and not the most negative one. It marks
// silence, and as a number it is practically 0 dB.
constexpr float kSilentLevel = std::numeric_limits<float>::min();

TEST_F(VLAudioFileFactsTest, namesExtensionsAndMimeTypesComeFromTheUrl) {
    struct Case {
        const char* file;
        const char* ext;
        const char* name;
        std::optional<std::string> mime;
    };
    // The extension is reported as spelt, but the MIME type is found whatever its case: "WAV" and
    // "AIFC" both get one. An unlisted or missing extension gives no type.
    const Case cases[] = {
        {"take.WAV", "WAV", "take", "audio/wav"},   {"noext", "", "noext", std::nullopt},
        {"a.aiff", "aiff", "a", "audio/aiff"},      {"a.AIFC", "AIFC", "a", "audio/aiff"},
        {"a.caf", "caf", "a", "audio/x-caf"},       {"a.m4a", "m4a", "a", "audio/x-m4a"},
        {"a.mp4", "mp4", "a", "audio/mp4"},         {"a.m4r", "m4r", "a", "audio/x-m4r"},
        {"a.mp2", "mp2", "a", "audio/mpeg"},        {"a.mp3", "mp3", "a", "audio/mpeg3"},
        {"a.aac", "aac", "a", "audio/aac"},         {"a.ogg", "ogg", "a", std::nullopt},
    };
    // A file of any name: a WAV written under the name and read back.
    for (const Case& c : cases) {
        // The content is WAV under every name, so opening must not depend on the extension, while
        // the MIME type must follow the name alone.
        const fs::path wav = fixtures::temp() / "source.wav";
        fixtures::fileAt(wav, fixtures::ramp(10), 44100, 16, false);
        fs::rename(wav, fixtures::temp() / c.file);
        auto file = VLAudioFile::forReading(fixtures::temp() / c.file);
        ASSERT_TRUE(file) << c.file;
        EXPECT_EQ((*file)->fileExt(), c.ext) << c.file;
        EXPECT_EQ((*file)->fileName(), c.name) << c.file;
        EXPECT_EQ((*file)->fileNamePlusExtension(), c.file);
        EXPECT_EQ((*file)->mimeType(), c.mime) << c.file;
        // The folder is reported without the separator that ends the temporary path; parent_path()
        // removes just that.
        EXPECT_EQ((*file)->directoryPath(), fixtures::temp().parent_path());
        fs::remove(fixtures::temp() / c.file);
    }
}

TEST_F(VLAudioFileFactsTest, countsRateDurationAndFormatDescribeTheFileOnDisk) {
    // 22050 frames at 44100 per second last 0.5 seconds. The ramp goes far beyond full scale,
    // which does not matter because no sample is compared.
    auto file = fixtures::fileAt(fixtures::temp() / "half.wav", fixtures::ramp(22050, 1), 44100, 16, false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->samplesCount(), 22050);
    EXPECT_EQ(file->sampleRate(), 44100);
    EXPECT_EQ(file->channelCount(), 1u);
    EXPECT_DOUBLE_EQ(file->duration(), 0.5);
    EXPECT_TRUE(file->interleaved());
    // The standard format is 32-bit float with separate channels, and this file is 16-bit and
    // interleaved.
    EXPECT_FALSE(file->standard());
    EXPECT_EQ(file->commonFormatString(), "PCMFormatInt16");
    EXPECT_NE(file->description().find("\n"), std::string::npos);
    auto caf = fixtures::cafFile(fixtures::ramp(5), "float");
    EXPECT_EQ(caf->commonFormatString(), "PCMFormatFloat32");
}

TEST_F(VLAudioFileFactsTest, theWholeFileIsReadOnceAndKept) {
    const auto data = fixtures::ramp(300, 2);
    auto file = fixtures::cafFile(data, "kept");
    auto buffer = file->pcmBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->frameLength(), 300u);
    EXPECT_EQ(file->pcmBuffer(), buffer);  // the same object every time
    const auto& first = file->floatChannelData();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, data);
    // Changing the kept buffer does not recompute the arrays already made.
    buffer->floatChannelData()[0][0] = 9;
    EXPECT_EQ((*file->floatChannelData())[0][0], data[0][0]);
    // An empty value set by hand is kept as well: the getter then returns nothing and does not
    // read the file again.
    file->setFloatChannelData(std::nullopt);
    EXPECT_FALSE(file->floatChannelData());
}

TEST_F(VLAudioFileFactsTest, thePeakLevelIsInDecibelsWithAMarkForSilence) {
    struct Case {
        const char* what;
        VLAudioFile::Channels data;
        float expected;
    };
    // The level is 20 * log10 of the largest absolute sample in any channel. In the first case
    // that is 0.5 from the second channel, so 20 * log10(0.5) = -6.0206; taking positive samples
    // only would give 0.25 and about -12.04.
    const Case cases[] = {
        {"peak 0.5 negative, 0.25 positive", {{0.1f, 0.25f, -0.2f}, {0.0f, -0.5f, 0.1f}}, -6.0206f},
        {"full scale", {{1.0f, 0.0f}}, 0.0f},
        {"all zero", {{0.0f, 0.0f, 0.0f}}, kSilentLevel},
        {"no frames", {{}}, kSilentLevel},
    };
    for (const Case& c : cases) {
        auto file = fixtures::cafFile(c.data, "level");
        ASSERT_TRUE(file) << c.what;
        EXPECT_NEAR(file->maxLevel(), c.expected, 1e-4) << c.what;
        // The tolerance above cannot tell the silence mark from 0 dB, so silence is also compared
        // exactly.
        if (c.expected == kSilentLevel) {
            EXPECT_EQ(file->maxLevel(), kSilentLevel) << c.what;
        }
    }
    auto file = fixtures::cafFile({{0.5f}}, "set");
    // A level set by hand wins over the computed one, which would be about -6.02 here.
    file->setMaxLevel(-3);
    EXPECT_EQ(file->maxLevel(), -3);
}

TEST_F(VLAudioFileFactsTest, aFileThatEndsBeforeItsLengthIsMarkedIncompleteAndLogged) {
    // A FLAC file whose stream header promises more frames than its data holds.
    const fs::path path = fixtures::temp() / "cut.flac";
    // A fatal failure inside the helper only returns from the helper, so it has to be checked here
    // to stop the test.
    ASSERT_NO_FATAL_FAILURE(fixtures::writeCutFlac(path, 104729));
    auto cut = VLAudioFile::forReading(path);
    ASSERT_TRUE(cut);
    // The length comes from the header and stays 20000 after the cut. The buffer below holds only
    // the frames that could be read, and the flag tells a caller that it is short.
    EXPECT_EQ((*cut)->samplesCount(), 20000);
    auto buffer = (*cut)->pcmBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_LT(buffer->frameLength(), 20000u);
    EXPECT_TRUE((*cut)->pcmBufferIsIncomplete());
    EXPECT_TRUE(logged("Cannot readIntBuffer "));
}

TEST_F(VLAudioFileFactsTest, theAssetIsMadeOnceFromTheFilePath) {
    auto file = fixtures::cafFile(fixtures::ramp(3), "asset");
    // Reads the stored asset without making one, so it is empty until avAsset() is first called.
    EXPECT_FALSE(file->internalAVAsset());
    auto asset = file->avAsset();
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->url(), file->url());
    EXPECT_EQ(file->avAsset(), asset);
}

}  // namespace
