/*
 * Checks the wave files that STK reads from disk: the bytes generated or embedded in the program,
 * the directory object that writes them out and removes them, and the process-wide directory that
 * prepare() fills and points STK at. The checks build on each other in that order, from bytes in
 * memory to files in a scratch folder to STK's global path and sample rate. The last one needs a
 * child process, since removal at exit cannot be seen from inside the program that exits.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>
#include <stk/Stk.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, so a missing file shows up as a
// failed comparison in the caller.
std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins the high byte at 2i and the low byte at 2i + 1, then reinterprets the 16 bits as signed:
// FF 37 is 65335, which becomes -201. The index is not checked, so callers assert the size first.
int sampleAt(const std::vector<std::uint8_t>& bytes, std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]));
}

fs::path scratch(const std::string& name) {
    return fs::path(platform::temporaryDirectory()) / ("raw-wave-test-" + name);
}

TEST(VLRawWaves, TheFrequencyModulationWavesFollowTheirFormulasBigEndian) {
    const auto sine = VLRawWaves::sineWave();
    const auto blank = VLRawWaves::halfWaveBlank();
    ASSERT_EQ(sine.size(), 2048u);
    ASSERT_EQ(blank.size(), 512u);
    // The sine has 1024 samples, so 256 and 768 are its peaks; -201 at 1023 shows rounding toward
    // zero, as rounding down would give -202. The blank wave has humps peaking at 32 and 96, and
    // silence at 200. Index 127 is 32767 sin(2 pi / 128) = 1607.8, cut to 1607.
    struct Case { const std::vector<std::uint8_t>* wave; std::size_t index; int expected; };
    const Case cases[] = {
        {&sine, 0, 0}, {&sine, 256, 32767}, {&sine, 768, -32767}, {&sine, 1, 201}, {&sine, 1023, -201},
        {&blank, 32, 32767}, {&blank, 96, 32767}, {&blank, 64, 0}, {&blank, 127, 1607}, {&blank, 200, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sampleAt(*c.wave, c.index), c.expected) << c.index;
    // 201 = trunc(32767 sin(2 pi / 1024)): the high byte comes first.
    EXPECT_EQ(sine[2], 0x00);
    EXPECT_EQ(sine[3], 0xC9);
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(sampleAt(sine, i), static_cast<int>(std::trunc(32767.0 * std::sin(2.0 * std::numbers::pi * i / 1024.0))));
}

TEST(VLRawWaves, TheEmbeddedMandolinWavesAreStksOwnFiles) {
    const auto files = VLMandolinRawWaves();
    ASSERT_EQ(files.size(), 13u);
    std::size_t total = 0;
    for (const VLRawWaveFile& file : files) {
        SCOPED_TRACE(file.name);
        // Needs STK's raw waves installed at this path; without them the original reads as empty
        // and the comparison fails.
        const auto original = readFile(fs::path("/usr/share/stk/rawwaves") / file.name);
        EXPECT_EQ(std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end()), original);
        total += file.bytes.size();
    }
    // Twelve files of 2048 bytes and one of 8900: 24576 + 8900 = 33476.
    EXPECT_EQ(total, 33476u);
    EXPECT_STREQ(files.back().name, "mandpluk.raw");
    EXPECT_EQ(files.back().bytes.size(), 8900u);
}

TEST(VLRawWaves, ADirectoryHoldsExactlyEachSetsFilesAndIsRemovedWithItsObject) {
    const fs::path path = scratch("sets");
    {
        VLRawWaves::Directory directory(path);
        ASSERT_TRUE(directory.made());
        ASSERT_TRUE(directory.write(VLRawWaves::Set::frequencyModulation));
        ASSERT_TRUE(directory.write(VLRawWaves::Set::mandolin));
        ASSERT_TRUE(directory.write(VLRawWaves::Set::mandolin)) << "a set already there is kept";
        std::map<std::string, std::uintmax_t> sizes;
        for (const auto& entry : fs::directory_iterator(path)) sizes[entry.path().filename()] = entry.file_size();
        // Thirteen mandolin files and two for frequency modulation. Count before the lookups
        // below, because operator[] on the map adds an entry of size 0 for a name it does not
        // find.
        EXPECT_EQ(sizes.size(), 15u);
        EXPECT_EQ(sizes["sinewave.raw"], 2048u);
        EXPECT_EQ(sizes["fwavblnk.raw"], 512u);
        EXPECT_EQ(sizes["mandpluk.raw"], 8900u);
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(sizes["mand" + std::to_string(i) + ".raw"], 2048u) << i;
        EXPECT_EQ(readFile(path / "sinewave.raw"), VLRawWaves::sineWave());
    }
    // The inner scope has ended, so the directory's destructor has run by now.
    EXPECT_FALSE(fs::exists(path));
}

TEST(VLRawWaves, ADirectoryThatCannotBeMadeIsLoggedOnceAndWritesNothing) {
    // A regular file stands where the parent folder should be, so creating a folder beneath it
    // must fail.
    const fs::path blocker = scratch("blocker");
    { std::ofstream(blocker) << "a file where a folder should go"; }
    platform::CapturedLog log;
    {
        VLRawWaves::Directory directory(blocker / "rawwaves");
        EXPECT_FALSE(directory.made());
        EXPECT_FALSE(directory.write(VLRawWaves::Set::mandolin));
    }
    const auto messages = log.messages();
    // One message for both steps: the failed construction logs, and the refused write adds
    // nothing.
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix and
    // leaves the system's error text open.
    EXPECT_EQ(messages[0].rfind("Failed to create temporary directory at path file://" + (blocker / "rawwaves").string() +
                                    "/ with error ", 0),
              0u)
        << messages[0];
    EXPECT_TRUE(fs::exists(blocker)) << "the failed directory removes nothing";
    fs::remove(blocker);
}

TEST(VLRawWaves, PreparingPointsStkAtTheOneProcessDirectoryInTheProgramsTemporaryFolder) {
    VLRawWaves::prepare(VLRawWaves::Set::mandolin, 48000.0);
    // The second call has another set and another rate: the files of both sets must be there
    // together, while the sample rate is that of the last call.
    VLRawWaves::prepare(VLRawWaves::Set::frequencyModulation, 22050.0);
    const VLRawWaves::Directory& directory = VLRawWaves::processDirectory();
    EXPECT_EQ(directory.path(), fs::path(platform::temporaryDirectory()) / "rawwaves");
    EXPECT_EQ(stk::Stk::rawwavePath(), directory.path().string() + "/");
    EXPECT_EQ(stk::Stk::sampleRate(), 22050.0);
    EXPECT_TRUE(fs::exists(directory.path() / "mand12.raw"));
    EXPECT_TRUE(fs::exists(directory.path() / "fwavblnk.raw"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory.path())) ++count;
    EXPECT_EQ(count, 15u) << "no partial files are left";
}

TEST(VLRawWavesDeathTest, TheProcessDirectoryIsRemovedWhenTheProgramExits) {
    // In this style the child runs the test binary afresh up to the exit statement. The note's
    // path is therefore worked out the same way in both processes, and the file carries the
    // directory's name back to the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path note = fs::path(::testing::TempDir()) / "physmod-rawwave-directory.txt";
    EXPECT_EXIT(
        {
            VLRawWaves::prepare(VLRawWaves::Set::mandolin, 44100.0);
            std::ofstream(note) << VLRawWaves::processDirectory().path().string();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(note);
    std::string path;
    std::getline(in, path);
    // Without this check an unwritten note would pass, since an empty path does not exist either.
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(path));
    fs::remove(note);
}

} // namespace
