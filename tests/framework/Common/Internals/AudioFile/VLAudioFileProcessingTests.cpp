/*
 * Checks the synchronous operations of VLAudioFile: normalizing, reversing, extracting and
 * appending. Each test writes small source files with known samples into the temporary folder,
 * runs an operation that produces a new file there, and compares the samples read back with values
 * worked out by hand. Refusals are checked through the returned error and, for some, the log. The
 * last test feeds the operations a damaged file that opens but cannot be read to its end.
 */
#include "AudioFileFixtures.hpp"

#include <cmath>

namespace {

using fixtures::AudioFileTest;
using Base = VLAudioFile::BaseDirectory;
namespace fs = std::filesystem;

using VLAudioFileProcessingTest = AudioFileTest;

// Takes the peak over all channels together; without samples the result is 0.
float largestMagnitude(const VLAudioFile::Channels& data) {
    float peak = 0;
    for (const auto& c : data)
        for (float s : c) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Levels are in decibels relative to full scale, so the expected peak is 10^(level/20): 0 gives
// 1.0, -6.0206 gives 0.5 and -20 gives 0.1. From a source peak of 0.5 the gains are 2, 1 and 0.2.
TEST_F(VLAudioFileProcessingTest, normalizingScalesThePeakToTheTargetLevel) {
    auto source = fixtures::cafFile(fixtures::sine(1000, 441, 44100, 0.5f), "half");
    struct Case {
        float level;
        float expectedPeak;
    };
    // Every pass writes normalized.caf, so the later ones also need creation to replace an
    // existing file.
    for (const Case c : {Case{0.0f, 1.0f}, Case{-6.0206f, 0.5f}, Case{-20.0f, 0.1f}}) {
        auto result = source->normalized(Base::temp, "normalized", c.level);
        ASSERT_TRUE(result) << c.level;
        EXPECT_FALSE((*result)->isOpenForWriting());
        EXPECT_EQ((*result)->fileNamePlusExtension(), "normalized.caf");
        EXPECT_NEAR(largestMagnitude(*(*result)->floatChannelData()), c.expectedPeak, 1e-5) << c.level;
    }
    // The source is untouched.
    EXPECT_NEAR(largestMagnitude(fixtures::samplesOf(source->url())), 0.5f, 1e-6);
}

// A peak of zero has no gain that could bring it to the target, so the operation warns in the log
// and still succeeds with a file.
TEST_F(VLAudioFileProcessingTest, normalizingASilentFileGivesAnUnchangedCopyAndAnEmptyFileStaysEmpty) {
    auto silent = fixtures::cafFile(VLAudioFile::Channels(2, std::vector<float>(500)), "silent");
    auto copy = silent->normalized(Base::temp, "silentCopy", 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ((*copy)->samplesCount(), 500);
    EXPECT_EQ(*(*copy)->floatChannelData(), *silent->floatChannelData());
    EXPECT_TRUE(logged("WARNING VLAudioFile: cannot normalize a silent file"));

    auto empty = fixtures::cafFile({{}}, "empty");
    auto stillEmpty = empty->normalized(Base::temp, "emptyCopy", 0);
    ASSERT_TRUE(stillEmpty);
    EXPECT_EQ((*stillEmpty)->samplesCount(), 0);
    EXPECT_TRUE(logged("WARNING VLAudioFile: cannot normalize an empty file"));
}

TEST_F(VLAudioFileProcessingTest, reversingPlaysEveryChannelBackwards) {
    auto source = fixtures::cafFile({{1, 2, 3}, {4, 5, 6}}, "forward");
    auto result = source->reversed(Base::temp, "backward");
    ASSERT_TRUE(result);
    EXPECT_EQ(*(*result)->floatChannelData(), (VLAudioFile::Channels{{3, 2, 1}, {6, 5, 4}}));
    auto empty = fixtures::cafFile({{}}, "nothing");
    auto reversedEmpty = empty->reversed(Base::temp, "nothingBack");
    ASSERT_TRUE(reversedEmpty);
    EXPECT_EQ((*reversedEmpty)->samplesCount(), 0);
}

// The range is half open and counted in frames. An end of 0 stands for the end of the file, and an
// end beyond the file is cut back, so both 10 to 0 and 10 to 500 give frames 10 to 99. A start
// equal to the length, 100, leaves nothing and is refused.
TEST_F(VLAudioFileProcessingTest, extractingCutsTheRangeAndRefusesEmptyOrNegativeRanges) {
    auto source = fixtures::cafFile(fixtures::ramp(100, 2), "hundred");
    const auto all = *source->floatChannelData();
    struct Case {
        std::int64_t from, to;
        std::int64_t first, end;  // end 0: refused
    };
    const Case cases[] = {
        {10, 0, 10, 100}, {10, 500, 10, 100}, {0, 0, 0, 100}, {99, 100, 99, 100},
        {20, 20, 0, 0},   {30, 20, 0, 0},     {100, 0, 0, 0}, {-10, 20, 0, 0}, {0, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // Counted anew in each pass, to show that a refused range leaves no output file behind.
        const auto before = std::distance(fs::directory_iterator(fixtures::temp()), fs::directory_iterator());
        auto result = source->extracted(c.from, c.to, Base::temp, "part");
        if (c.end == 0) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, -3000);
            EXPECT_EQ(std::distance(fs::directory_iterator(fixtures::temp()), fs::directory_iterator()), before);
            continue;
        }
        ASSERT_TRUE(result);
        const auto& part = *(*result)->floatChannelData();
        for (std::size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(part[ch], std::vector<float>(all[ch].begin() + c.first, all[ch].begin() + c.end));
        // Were part.caf left in place, a refused case that wrote it again would not change the
        // number of files and would go unnoticed.
        fs::remove((*result)->url());
    }
    EXPECT_TRUE(logged("ERROR VLAudioFile: cannot extract, from must be less than to"));
}

TEST_F(VLAudioFileProcessingTest, appendingPutsTheSecondFileAfterTheFirst) {
    // The two ramps differ, so swapped halves or one half used twice would fail the comparison.
    auto first = fixtures::cafFile(fixtures::ramp(100, 2, 0.001f), "first");
    auto second = fixtures::cafFile(fixtures::ramp(50, 2, -0.002f), "second");
    auto result = first->appendedBy(second, Base::temp, "both");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)->samplesCount(), 150);
    const auto& data = *(*result)->floatChannelData();
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(std::vector<float>(data[c].begin(), data[c].begin() + 100), (*first->floatChannelData())[c]);
        EXPECT_EQ(std::vector<float>(data[c].begin() + 100, data[c].end()), (*second->floatChannelData())[c]);
    }
    // The same object serves as source and as appended file, so reading it for one role must not
    // use it up for the other.
    auto twice = first->appendedBy(first, Base::temp, "twice");
    ASSERT_TRUE(twice);
    EXPECT_EQ((*twice)->samplesCount(), 200);
}

TEST_F(VLAudioFileProcessingTest, appendingAFileAtAnotherRateResamplesItInsteadOfRelabellingIt) {
    const double rate = VLSettings::audioFormat().sampleRate();
    auto first = fixtures::cafFile(fixtures::sine(4410, 441, rate, 0.5f), "first");
    // One tenth of a second of 441 Hz at twice the framework's rate, in a WAV file.
    auto other = fixtures::fileAt(fixtures::temp() / "fast.wav", fixtures::sine(static_cast<std::size_t>(rate / 5), 441, 2 * rate, 0.5f),
                                  2 * rate, 32, true);
    ASSERT_TRUE(other);
    auto result = first->appendedBy(other, Base::temp, "joined");
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(logged("WARNING VLAudioFile.append: appended file should be of same format as source file"));
    EXPECT_TRUE(logged("VLAudioFile.append: appended file has been successfully converted"));
    // The appended tenth of a second keeps its duration and its pitch.
    EXPECT_EQ((*result)->samplesCount(), 4410 + 4410);
    const auto& joined = (*(*result)->floatChannelData())[0];
    double error = 0;
    // The 200 frames after the seam and before the end are left out, because a resampling filter
    // lacks neighbouring samples there. The phase is counted from frame 4410, where the appended
    // sine starts.
    for (std::size_t i = 4410 + 200; i < 8820 - 200; ++i)
        error = std::max(error, std::fabs(joined[i] - 0.5 * std::sin(2 * M_PI * 441 * static_cast<double>(i - 4410) / rate)));
    EXPECT_LT(error, 0.01);
}

TEST_F(VLAudioFileProcessingTest, appendingFilesWhoseChannelsDifferIsRefusedWithTheMismatchError) {
    auto stereo = fixtures::cafFile(fixtures::ramp(10, 2), "stereo");
    auto mono = fixtures::fileAt(fixtures::temp() / "mono.wav", fixtures::ramp(10, 1), VLSettings::audioFormat().sampleRate(), 16, false);
    auto result = stereo->appendedBy(mono, Base::temp, "mixed");
    ASSERT_FALSE(result);
    // This refusal has its own domain and code 0, unlike the -3000 of a refused range, so callers
    // can tell the two apart.
    EXPECT_EQ(result.error().domain, "VLAudioFile ASync Process Unknown Error");
    EXPECT_EQ(result.error().code, 0);
    EXPECT_EQ(result.error().localizedDescription(), "Couldn't match source file format with appended file format");
    EXPECT_TRUE(logged("ERROR VLAudioFile.append: Couldn't match source file format with appended file format"));
}

TEST_F(VLAudioFileProcessingTest, anIncompleteReadIsRefusedInsteadOfProcessedAsWhole) {
    const fs::path path = fixtures::temp() / "cut.flac";
    // A fatal failure inside the helper returns from the helper alone; this macro makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(fixtures::writeCutFlac(path, 13));
    for (int op = 0; op < 3; ++op) {
        // Opening succeeds, so the error has to come from the operation itself. Each operation
        // gets a fresh reader, which keeps one failed read from influencing the next.
        auto cut = VLAudioFile::forReading(path);
        ASSERT_TRUE(cut);
        auto result = op == 0 ? (*cut)->reversed(Base::temp, "r")
                    : op == 1 ? (*cut)->normalized(Base::temp, "n", 0)
                              : (*cut)->extracted(0, 0, Base::temp, "e");
        ASSERT_FALSE(result) << op;
        EXPECT_EQ(result.error().code, -3000);
    }
}

}  // namespace
