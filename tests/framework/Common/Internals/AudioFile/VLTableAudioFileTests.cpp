/*
 * Checks the exchange between VLTable and audio files in both directions. Reading takes the
 * samples of a file's first channel as the table's content, from an open file or from a path;
 * writing creates a .caf file in the temporary folder. Reading by path gives an empty result on
 * failure, while writing returns an error, and both log the reason.
 */
#include "AudioFileFixtures.hpp"

#include "framework/Common/Internals/AudioFile/VLTableAudioFile.hpp"

namespace {

using fixtures::AudioFileTest;
namespace fs = std::filesystem;

using VLTableAudioFileTest = AudioFileTest;

// A file stores samples but no table type, so a table read from one is typed sine whatever its
// shape.
TEST_F(VLTableAudioFileTest, aTableTakesTheFirstChannelAndIsTypedSine) {
    const auto data = fixtures::ramp(1000, 2);
    auto file = fixtures::cafFile(data, "two");
    VLTable fromOpen = VLTableAudioFile::fromFile(*file);
    EXPECT_EQ(fromOpen.content(), data[0]);
    EXPECT_EQ(fromOpen.type(), VLTableType::sine);
    EXPECT_EQ(fromOpen.phase(), 0.0f);

    auto fromUrl = VLTableAudioFile::fromAudioFile(file->url());
    ASSERT_TRUE(fromUrl);
    EXPECT_EQ(fromUrl->content(), data[0]);
    EXPECT_EQ(fromUrl->type(), VLTableType::sine);
}

TEST_F(VLTableAudioFileTest, aMissingFileGivesNoTableAndLogsWhy) {
    EXPECT_FALSE(VLTableAudioFile::fromAudioFile(fixtures::temp() / "nowhere.wav"));
    EXPECT_TRUE(logged("doesn't exist"));
}

// The file holds one channel of 32-bit floats, so the values survive unchanged and can be compared
// exactly. The triangle type is lost on the way.
TEST_F(VLTableAudioFileTest, aWrittenTableReadsBackAsTheSameValues) {
    VLTable table(VLTableType::triangle, 0, 256);
    ASSERT_TRUE(VLTableAudioFile::writeToAudioFile(table, "wave"));
    const fs::path path = fixtures::temp() / "wave.caf";
    auto file = VLAudioFile::forReading(path);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->channelCount(), 1u);
    EXPECT_EQ((*file)->commonFormatString(), "PCMFormatFloat32");
    EXPECT_EQ((*file)->sampleRate(), VLSettings::audioFormat().sampleRate());
    auto back = VLTableAudioFile::fromAudioFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->content(), table.content());
    EXPECT_EQ(back->type(), VLTableType::sine);
}

TEST_F(VLTableAudioFileTest, writingIntoAFolderThatDoesNotExistReportsAndLogs) {
    VLTable table(VLTableType::sine, 0, 16);
    // The folder in the name is not created on demand.
    auto written = VLTableAudioFile::writeToAudioFile(table, "missing/wave");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, -3000);
    EXPECT_TRUE(logged("cannot write to missing/wave"));
}

// No samples is a valid table, and the file written for it can still be opened.
TEST_F(VLTableAudioFileTest, anEmptyTableWritesAnEmptyFile) {
    VLTable empty(std::vector<float>{});
    ASSERT_TRUE(VLTableAudioFile::writeToAudioFile(empty, "empty"));
    auto file = VLAudioFile::forReading(fixtures::temp() / "empty.caf");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->samplesCount(), 0);
}

}  // namespace
