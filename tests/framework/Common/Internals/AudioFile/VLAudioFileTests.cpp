/*
 * Checks how VLAudioFile creates, names, opens and cleans up files. The tests build files from
 * settings, float arrays, PCM buffers or a count of silent frames, then look at the resulting
 * path, format and samples, often by reading the file again through its path. Failed creations and
 * lookups are expected to return an error value, in most tests compared with one shared domain and
 * code. Folders are set up under the test's temporary directory, and some tests change
 * process-wide state such as an environment variable or the resource directory.
 */
#include "AudioFileFixtures.hpp"

#include <cstdlib>
#include <fstream>

namespace {

using fixtures::AudioFileTest;
using Base = VLAudioFile::BaseDirectory;
namespace fs = std::filesystem;

using VLAudioFileTypeTest = AudioFileTest;

// Refusals with quite different causes share this domain and code, so tests that care about the
// cause also look at the log or the underlying error.
void expectAudioFileError(const Error& e) {
    EXPECT_EQ(e.domain, "NSURLErrorDomain");
    EXPECT_EQ(e.code, -3000);
}

TEST_F(VLAudioFileTypeTest, namesOfCreatedFilesFollowTheBaseDirectoryAndTheCafRule) {
    const AVAudioSettings settings = audioSettings(VLSettings::audioFormat());
    struct Case {
        std::optional<std::string> name;
        std::string expected;  // empty: a UUID name
    };
    // An extension other than .caf is kept as part of the name, and .caf is added after it.
    const Case cases[] = {{"take", "take.caf"}, {"take.wav", "take.wav.caf"}, {std::nullopt, ""}};
    for (const Case& c : cases) {
        auto file = VLAudioFile::writeIn(Base::temp, c.name, settings);
        ASSERT_TRUE(file) << c.expected;
        // For a path that ends in a separator, parent_path() drops just that separator and still
        // names the same folder.
        EXPECT_EQ((*file)->url().parent_path(), fs::path(platform::temporaryDirectory()).parent_path());
        const std::string name = (*file)->url().filename().string();
        if (c.expected.empty()) {
            // A UUID in text form has 36 characters, with the first hyphen after eight hex digits,
            // and .caf adds four.
            EXPECT_EQ(name.size(), 36u + 4u) << name;
            EXPECT_EQ(name[8], '-');
            EXPECT_TRUE(name.ends_with(".caf"));
        } else {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_TRUE((*file)->isOpenForWriting());
        EXPECT_EQ((*file)->length(), 0);
    }
}

// The request for separate channels is overridden without an error, and the file's own settings
// report the layout really used.
TEST_F(VLAudioFileTypeTest, settingsAskingForSeparateChannelsStillGiveAnInterleavedFile) {
    AVAudioSettings settings = audioSettings(VLSettings::audioFormat());
    settings[AVLinearPCMIsNonInterleaved] = true;
    auto file = VLAudioFile::writeIn(Base::temp, "planar", settings);
    ASSERT_TRUE(file);
    EXPECT_TRUE((*file)->fileFormat().isInterleaved());
    // The flag is dereferenced, so it has to be present with the value false; a missing key would
    // not do.
    EXPECT_EQ(*audioSettingFlag((*file)->fileSettings(), AVLinearPCMIsNonInterleaved), false);
}

TEST_F(VLAudioFileTypeTest, refusedNamesAndDirectoriesGiveTheAudioFileError) {
    const AVAudioSettings settings = audioSettings(VLSettings::audioFormat());
    struct Case {
        const char* what;
        Base base;
        std::string name;
        bool logsCustom;
    };
    const Case cases[] = {
        {"a folder that does not exist", Base::temp, "missing/take", false},
        {"a name climbing out", Base::temp, "../escape", false},
        {"an absolute name", Base::temp, "/etc/passwd", false},
        {"a name with NUL", Base::temp, std::string("a\0b", 3), false},
        {"the resources", Base::resources, "take", false},
        {"the custom directory", Base::custom, "take", true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message from an earlier one cannot answer for this one.
        log.clear();
        auto file = VLAudioFile::writeIn(c.base, c.name, settings);
        ASSERT_FALSE(file) << c.what;
        expectAudioFileError(file.error());
        EXPECT_EQ(logged("VLAudioFile: custom directory not implemented"), c.logsCustom) << c.what;
    }
    EXPECT_FALSE(fs::exists(fs::path(platform::temporaryDirectory()).parent_path() / "escape.caf"));
    auto missing = VLAudioFile::readFileName("no-such-resource.wav", Base::resources);
    ASSERT_FALSE(missing);
    expectAudioFileError(missing.error());
}

TEST_F(VLAudioFileTypeTest, aRefusedCreationCarriesTheLibraryErrorUnderneath) {
    // A folder holds the file's path, so the library cannot create the file.
    fs::create_directories(fixtures::temp() / "taken.caf");
    auto refusal = VLAudioFile::writeIn(Base::temp, "taken", audioSettings(VLSettings::audioFormat()));
    ASSERT_FALSE(refusal);
    expectAudioFileError(refusal.error());
    // The outer error stays the general one, while the library's reason travels inside it. Its
    // code is left open here; only the domain and a non-empty description are required.
    const auto underlying = refusal.error().underlyingError();
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->domain, NSOSStatusErrorDomain);
    EXPECT_FALSE(underlying->localizedDescription().empty());
    EXPECT_TRUE(logged("Couldn't create an VLAudioFile "));
}

// The first channel sets the number of frames. In the second file it has 4 samples, so the 6 of
// the other channel are cut to 5, 6, 7, 8.
TEST_F(VLAudioFileTypeTest, floatArraysBecomeAFileCutToTheFirstChannel) {
    auto one = VLAudioFile::createFileFromFloats({{0.1f, 0.2f, 0.3f}}, Base::temp, "one");
    ASSERT_TRUE(one);
    EXPECT_TRUE((*one)->isOpenForWriting());
    // The file object is still open for writing here, so the samples must already have reached the
    // disk for a second reader to find them.
    auto back = fixtures::samplesOf((*one)->url());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));

    auto two = VLAudioFile::createFileFromFloats({{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}, Base::temp, "two");
    ASSERT_TRUE(two);
    back = fixtures::samplesOf((*two)->url());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(VLAudioFile::forReading((*two)->url()).value()->sampleRate(), VLSettings::audioFormat().sampleRate());

    // Nothing outside the arrays is read: no channels, or a later channel that is shorter.
    for (const VLAudioFile::Channels& bad : {VLAudioFile::Channels{}, VLAudioFile::Channels{{1, 2, 3}, {1}}}) {
        auto refused = VLAudioFile::createFileFromFloats(bad, Base::temp, "bad");
        ASSERT_FALSE(refused);
        expectAudioFileError(refused.error());
    }
}

TEST_F(VLAudioFileTypeTest, aBufferBecomesAFileWhenItIsInTheFrameworksFormat) {
    auto good = AVAudioPCMBuffer::create(VLSettings::audioFormat(), 4);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i) good->floatChannelData()[c][i] = 0.25f * static_cast<float>(i + c);
    // Writing samples does not change the length of a buffer; without this call the frames would
    // not count as valid content.
    good->setFrameLength(4);
    auto file = VLAudioFile::fromAVAudioPCMBuffer(*good, Base::temp, "buffer");
    ASSERT_TRUE(file);
    EXPECT_EQ(fixtures::samplesOf((*file)->url())[1], (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // One channel instead of the framework's two is enough for a refusal; the buffer is not
    // converted.
    auto mono = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(44100, 1), 4);
    mono->setFrameLength(4);
    auto refused = VLAudioFile::fromAVAudioPCMBuffer(*mono, Base::temp, "mono");
    EXPECT_FALSE(refused);
    EXPECT_TRUE(logged("ERROR VLAudioFile: cannot writeFromBuffer Error: "));
}

TEST_F(VLAudioFileTypeTest, silentFilesAreStereoZerosOrEmptyAndNegativeCountsAreRefused) {
    auto empty = VLAudioFile::silent(0, Base::temp, "empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE((*empty)->isOpenForWriting());
    EXPECT_EQ((*empty)->samplesCount(), 0);
    EXPECT_EQ((*empty)->processingFormat(), VLSettings::audioFormat());

    auto second = VLAudioFile::silent(44100, Base::temp, "second");
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)->samplesCount(), 44100);
    EXPECT_EQ((*second)->channelCount(), 2u);
    EXPECT_EQ((*second)->sampleRate(), VLSettings::audioFormat().sampleRate());
    const auto& data = (*second)->floatChannelData();
    ASSERT_TRUE(data);
    // all_of is also true for an empty range, so this check depends on the sample count tested
    // above.
    for (const auto& c : *data) EXPECT_TRUE(std::ranges::all_of(c, [](float s) { return s == 0; }));

    auto negative = VLAudioFile::silent(-1, Base::temp, "negative");
    ASSERT_FALSE(negative);
    expectAudioFileError(negative.error());
    EXPECT_TRUE(logged("ERROR VLAudioFile: cannot create silent VLAUdioFile with negative samples count"));
}

TEST_F(VLAudioFileTypeTest, documentsFollowTheXdgDocumentFolder) {
    const fs::path folder = fixtures::temp() / "Documents";
    fs::create_directories(folder);
    ::setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
    // The variable is removed before the first assertion, because a failing ASSERT returns at once
    // and would leave it set for later tests.
    auto path = VLAudioFile::create(Base::documents, "song.caf", true);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder.string() + "/song.caf");
}

TEST_F(VLAudioFileTypeTest, resourcesAreReadByPlainNameFromTheResourceFolder) {
    const fs::path folder = fixtures::temp() / "Resources";
    fs::create_directories(folder);
    platform::setResourceDirectory(folder);
    auto written = VLAudioFile::createFileFromFloats({{0.5f, -0.5f}}, Base::temp, "bell");
    ASSERT_TRUE(written);
    fs::copy_file((*written)->url(), folder / "bell.caf");
    auto file = VLAudioFile::readFileName("bell.caf", Base::resources);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->samplesCount(), 2);
    // A bell.caf does exist one level up, in the temporary folder, so it is the climbing name that
    // is refused and not a missing file.
    EXPECT_FALSE(VLAudioFile::readFileName("../bell.caf", Base::resources));
}

TEST_F(VLAudioFileTypeTest, cleaningTheTemporaryFolderDeletesOnlyItsAudioFiles) {
    const fs::path folder = fixtures::temp();
    // The contents are not audio, so the extension alone decides. Its case is ignored, as A.WAV
    // shows, and just the last one counts, which is why e.caf.bak stays.
    for (const char* name : {"A.WAV", "b.m4a", "c.aiff", "d.txt", "e.caf.bak"}) std::ofstream(folder / name) << "x";
    // A folder with a matching extension must survive, since the cleaning is meant for regular
    // files.
    fs::create_directories(folder / "folder.wav");
    // A file of the shared temporary folder, beside the program's own, stays.
    const fs::path shared = folder.parent_path().parent_path() / ("shared-" + std::to_string(::getpid()) + ".wav");
    std::ofstream(shared) << "x";

    VLAudioFile::cleanTempDirectory();

    EXPECT_FALSE(fs::exists(folder / "A.WAV"));
    EXPECT_FALSE(fs::exists(folder / "b.m4a"));
    for (const char* kept : {"c.aiff", "d.txt", "e.caf.bak", "folder.wav"}) EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_TRUE(fs::exists(shared));
    fs::remove(shared);
    EXPECT_TRUE(logged("\"A.WAV\" deleted."));
    EXPECT_TRUE(logged("2 files deleted"));
}

}  // namespace
