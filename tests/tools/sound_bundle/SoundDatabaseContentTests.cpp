/*
 * Checks the generated sound bundle from the outside in: the raw bytes of the table, the sounds
 * loaded from it, the SFZ file of each sound and the sample files those name. The fixture loads
 * the collection anew for each test, and the tests follow its entries to the files on disk.
 * Between them they pin down what the bundle must contain, so a change to its content may need a
 * change here.
 */
#include "SoundBundle.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace bundletest;

// Relative to the bundle folder, with "/" as separator.
constexpr const char* kTable = "Sounds/Kestro-SFZDB.tsv";

// Sets the resource variable before creating the collection and unsets it afterwards, so the
// setting does not leak into other tests of the process. A failed assertion in SetUp makes
// GoogleTest skip the test body, which is why the tests use the collection without a null check.
class GeneratedSoundDatabase : public testing::Test {
protected:
    void SetUp() override {
        useGeneratedBundle();
        collection = SFZCollectionFromDB::create(kAssetsBundleIdentifier,
                                                 (generatedBundle() / "Sounds" / "Sampler Instruments").string(), kTable);
        ASSERT_TRUE(collection);
    }
    void TearDown() override { unsetenv("VELORA_RESOURCE_DIR"); }

    std::shared_ptr<SFZCollectionFromDB> collection;
};

TEST_F(GeneratedSoundDatabase, theTableIsAsciiWithCrLfLinesOfFourTabSeparatedColumns) {
    std::ifstream in(generatedBundle() / kTable, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Has to stop the test, because the loop below relies on a final line end. Without one, find
    // would return npos, and npos + 2 wraps to 1, so the loop would start over and never finish.
    ASSERT_TRUE(text.ends_with("\r\n"));
    // As a signed char, a byte from 0x80 up would be negative and pass the comparison.
    for (unsigned char c : text) ASSERT_LT(c, 0x80);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const auto end = text.find("\r\n", start);
        const auto line = text.substr(start, end - start);
        start = end + 2;
        // The line was cut at CR LF, so either character still in it is a stray one.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        // Two tabs in a row mean an empty column between them.
        EXPECT_EQ(line.find("\t\t"), std::string::npos) << line;
        if (lines == 0) {
            EXPECT_EQ(line, "id\tsfz\tname\tcategory");
        }
    }
    // The count includes the header: 6 lines must give 5 sounds. This also catches rows that the
    // loader drops.
    EXPECT_EQ(collection->sfzs().size(), lines - 1) << "every row after the header is a sound";
}

TEST_F(GeneratedSoundDatabase, listsUniqueIdsWithBothDefaultSoundsAndSubSoundsInTheirOwnFolder) {
    std::set<std::int64_t> ids;
    bool sub = false;
    for (const auto& s : collection->sfzs()) {
        EXPECT_TRUE(ids.insert(s.id).second) << "id " << s.id << " twice";
        const auto base = generatedBundle() / "Sounds" / (s.card == "Sub" ? "Sub" : "Sampler Instruments");
        EXPECT_TRUE(platform::liesInside(s.url, base)) << s.url;
        EXPECT_TRUE(fs::is_regular_file(s.url)) << s.url;
        sub = sub || s.card == "Sub";
    }
    // The factory voicings refer to these two ids as well, as kWarmKeys and kGlassBell.
    EXPECT_TRUE(collection->firstSFZ(206));
    EXPECT_TRUE(collection->firstSFZ(74));
    EXPECT_TRUE(sub);
    EXPECT_GE(collection->sfzs().size(), 5u);
}

// Tries all 128 x 128 pairs of note and velocity on each instrument. No match means a gap and two
// mean an overlap. A region whose upper key or velocity was never written keeps -1 there and
// matches nothing, so it shows up as a gap.
TEST_F(GeneratedSoundDatabase, everyInstrumentMapsEachNoteAndVelocityToOneSampleThatExists) {
    for (const auto& s : collection->sfzs()) {
        const auto regions = readRegions(s.url);
        ASSERT_FALSE(regions.empty()) << s.url;
        std::set<int> roots;
        for (const auto& r : regions) {
            EXPECT_TRUE(fs::is_regular_file(r.sampleFile)) << r.sampleFile;
            EXPECT_TRUE(r.rootKey >= r.lowKey && r.rootKey <= r.highKey) << r.sampleFile;
            roots.insert(r.rootKey);
            if (r.loopMode == "no_loop") {
                EXPECT_FALSE(r.loopStart || r.loopEnd) << r.sampleFile;
                continue;
            }
            EXPECT_EQ(r.loopMode, "loop_continuous") << r.sampleFile;
            // Stops the test because the checks below dereference both values.
            ASSERT_TRUE(r.loopStart && r.loopEnd) << r.sampleFile;
            // Loop points of 1 or less would be read as fractions of the sample.
            EXPECT_GT(*r.loopStart, 1.0) << r.sampleFile;
            EXPECT_GT(*r.loopEnd, *r.loopStart) << r.sampleFile;
        }
        EXPECT_GE(roots.size(), 3u) << s.url;
        for (int note = 0; note <= 127; ++note) {
            for (int velocity = 0; velocity <= 127; ++velocity) {
                const auto matches = std::count_if(regions.begin(), regions.end(), [&](const Region& r) {
                    return note >= r.lowKey && note <= r.highKey && velocity >= r.lowVelocity && velocity <= r.highVelocity;
                });
                // An assertion rather than an expectation, so that one bad region does not report
                // thousands of pairs.
                ASSERT_EQ(matches, 1) << s.url << " note " << note << " velocity " << velocity;
            }
        }
    }
}

// Collects the properties of all regions' samples and compares them with exact sets, so a new
// format fails just as a lost one does. Samples are counted once per region that names them, not
// once per file.
TEST_F(GeneratedSoundDatabase, holdsEveryKindOfSampleTheLoadersRead) {
    // The process id keeps test runs at the same time out of each other's scratch folder.
    const auto scratch = fs::temp_directory_path() / ("bundle-kinds-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::set<int> channels, rates;
    std::set<std::string> kinds;
    bool looped = false, oneShot = false, layered = false, backslashFolderWithBlank = false;
    int wavWithSibling = 0, wavAlone = 0;
    for (const auto& s : collection->sfzs()) {
        std::set<int> velocityStarts;
        for (const auto& r : readRegions(s.url)) {
            velocityStarts.insert(r.lowVelocity);
            (r.loopMode == "no_loop" ? oneShot : looped) = true;
            const auto ext = r.sampleFile.extension().string();
            const auto pcm = ext == ".wv" ? decodeWavPack(r.sampleFile, scratch) : readWav(r.sampleFile);
            ASSERT_TRUE(pcm) << r.sampleFile;
            channels.insert(pcm->channels);
            rates.insert(pcm->sampleRate);
            // Joins extension and bit depth, so a 24-bit WavPack file becomes ".wv24".
            kinds.insert(ext + std::to_string(pcm->bits));
            // Separates WAV files that have a ".wv" file of the same name beside them from those
            // that stand alone. The path is copied because replace_extension changes it in place.
            if (ext == ".wav") (fs::exists(fs::path(r.sampleFile).replace_extension(".wv")) ? wavWithSibling : wavAlone)++;
            // Looks for a blank before the first backslash, as in "Warm Keys\C4.wav"; a blank in
            // the file name alone does not count.
            const auto slash = r.samplePath.find('\\');
            if (slash != std::string::npos && r.samplePath.substr(0, slash).find(' ') != std::string::npos)
                backslashFolderWithBlank = true;
        }
        // Two or more different lower velocities within one instrument mean that it has velocity
        // layers.
        layered = layered || velocityStarts.size() > 1;
    }
    fs::remove_all(scratch);
    EXPECT_EQ(channels, (std::set<int>{1, 2}));
    EXPECT_EQ(rates, (std::set<int>{44100, 48000}));
    EXPECT_EQ(kinds, (std::set<std::string>{".wav16", ".wav24", ".wv16", ".wv24"}));
    EXPECT_TRUE(looped && oneShot && layered && backslashFolderWithBlank);
    EXPECT_EQ(wavWithSibling, 1);
    EXPECT_GT(wavAlone, 1);
}

TEST_F(GeneratedSoundDatabase, weighsAFewMegabytes) {
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(generatedBundle() / "Sounds"))
        if (e.is_regular_file()) bytes += e.file_size();
    // The limits are 1 MiB (1048576 bytes) and 12 MiB (12582912 bytes), both exclusive.
    EXPECT_GT(bytes, 1u << 20);
    EXPECT_LT(bytes, 12u << 20);
}

}  // namespace
