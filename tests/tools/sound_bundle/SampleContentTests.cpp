/*
 * Checks the generated sound bundle by decoding its samples and by running the generator again.
 * The first fixture walks the instruments once, pairs each region with its decoded audio and
 * shares the list with all its tests, which compare the metadata, loops, formats and pitch of the
 * two. Outside programs serve as a second opinion on format and pitch. The second fixture runs the
 * generator into a scratch folder and compares the outcome with the bundle of the build tree.
 */
#include "SoundBundle.hpp"

#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"
#include "framework/Common/Nodes/Generators/SoundMeasures.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace bundletest;

// Pairs what the instrument file says about a sample with what decoding the sample gave, so that
// tests can hold one against the other.
struct Sample {
    Region region;
    Pcm pcm;
};

// Every region of every instrument of the generated bundle, its sample read once: ".wav"
// files with libsndfile, ".wv" files through the wvunpack command.
class GeneratedSamples : public testing::Test {
protected:
    // Runs once for the whole suite, so each sample is decoded a single time however many tests
    // read it.
    static void SetUpTestSuite() {
        useGeneratedBundle();
        // The process ID keeps test programs that run side by side out of each other's scratch
        // folder.
        scratch_ = new fs::path(fs::temp_directory_path() / ("bundle-samples-" + std::to_string(getpid())));
        fs::create_directories(*scratch_);
        samples_ = new std::vector<Sample>();
        const auto collection = SFZCollectionFromDB::create(
            kAssetsBundleIdentifier, (generatedBundle() / "Sounds" / "Sampler Instruments").string(),
            "Sounds/Kestro-SFZDB.tsv");
        // The variable is needed only while the collection is created; removing it here keeps it
        // from reaching later tests in this process.
        unsetenv("VELORA_RESOURCE_DIR");
        // The list stays empty in this case, so the check in SetUp fails each test.
        if (!collection) return;
        for (const auto& s : collection->sfzs()) {
            for (const auto& r : readRegions(s.url)) {
                const bool packed = r.sampleFile.extension() == ".wv";
                auto pcm = packed ? decodeWavPack(r.sampleFile, *scratch_) : readWav(r.sampleFile);
                // An unreadable sample is recorded as a failure and left out, and the remaining
                // ones are still read.
                if (pcm) samples_->push_back({r, std::move(*pcm)});
                else ADD_FAILURE() << "cannot read " << r.sampleFile;
            }
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(*scratch_);
        delete scratch_;
        delete samples_;
    }
    // A short list would let the loops in the tests pass without checking much. A fatal failure
    // here also keeps the test body from running.
    void SetUp() override { ASSERT_GE(samples_->size(), 20u); }

    static const std::vector<Sample>& samples() { return *samples_; }

private:
    // GoogleTest makes a new fixture object for each test, so what the tests share has to be
    // static.
    static inline std::vector<Sample>* samples_ = nullptr;
    static inline fs::path* scratch_ = nullptr;
};

bool isWav(const Sample& s) { return s.region.sampleFile.extension() == ".wav"; }
// Every mode other than "no_loop" counts as looped, and the tests then rely on the region having
// both loopStart and loopEnd.
bool isLooped(const Sample& s) { return s.region.loopMode != "no_loop"; }

TEST_F(GeneratedSamples, wavFilesCarryTheirRootKeyAndLoopInTheInstrumentChunk) {
    for (const auto& s : samples()) {
        if (!isWav(s)) continue;
        const auto& name = s.region.sampleFile;
        EXPECT_EQ(s.pcm.rootKey, s.region.rootKey) << name;
        // A sample that is not looped must not carry a loop in its file either.
        if (!isLooped(s)) {
            EXPECT_TRUE(s.pcm.loops.empty()) << name;
            continue;
        }
        ASSERT_EQ(s.pcm.loops.size(), 1u) << name;
        EXPECT_EQ(s.pcm.loops[0].first, static_cast<std::int64_t>(*s.region.loopStart)) << name;
        EXPECT_EQ(s.pcm.loops[0].second, static_cast<std::int64_t>(*s.region.loopEnd)) << name;
        EXPECT_GT(s.pcm.loops[0].first, 1) << name;
    }
}

// Measures the steps between neighbouring samples inside the loop and requires the jump at the
// seam to be no larger than these, separately for each channel.
TEST_F(GeneratedSamples, loopsLieInsideTheirSampleAndAreSeamless) {
    for (const auto& s : samples()) {
        if (!isLooped(s)) continue;
        const auto& name = s.region.sampleFile;
        const auto start = static_cast<std::int64_t>(*s.region.loopStart);
        const auto end = static_cast<std::int64_t>(*s.region.loopEnd);
        // The loop end is itself a frame of the loop, and one more frame must follow it.
        ASSERT_LT(end + 1, s.pcm.frames) << name;
        const int c = s.pcm.channels;
        for (int ch = 0; ch < c; ++ch) {
            // Samples are interleaved: in a stereo file, frame 10 of channel 1 is at index 10 * 2
            // + 1 = 21.
            auto at = [&](std::int64_t n) { return static_cast<double>(s.pcm.samples[n * c + ch]); };
            double sum = 0.0, largest = 0.0;
            for (std::int64_t n = start; n < end; ++n) {
                sum += std::fabs(at(n + 1) - at(n));
                largest = std::max(largest, std::fabs(at(n + 1) - at(n)));
            }
            // The mean step over the end - start steps of the loop. A constant signal gives 0 and
            // an empty loop gives no positive value, so both stop at the next check.
            const double typical = sum / static_cast<double>(end - start);
            ASSERT_GT(typical, 0.0) << name << " is silent in its loop";
            // The loop end repeats the loop start, and playing on from the loop end into the
            // frame after the loop start is one more ordinary step.
            EXPECT_LE(std::fabs(at(end) - at(start)), typical) << name << " channel " << ch;
            EXPECT_LE(std::fabs(at(start + 1) - at(end)), largest) << name << " channel " << ch;
        }
    }
}

TEST_F(GeneratedSamples, theWavWithAWavPackSiblingHoldsTheSameFrames) {
    const auto scratch = fs::temp_directory_path() / ("bundle-sibling-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    int siblings = 0;
    for (const auto& s : samples()) {
        const auto sibling = fs::path(s.region.sampleFile).replace_extension(".wv");
        if (!isWav(s) || !fs::exists(sibling)) continue;
        ++siblings;
        const auto decoded = decodeWavPack(sibling, scratch);
        ASSERT_TRUE(decoded) << sibling;
        EXPECT_EQ(decoded->channels, s.pcm.channels);
        EXPECT_EQ(decoded->sampleRate, s.pcm.sampleRate);
        EXPECT_EQ(decoded->bits, s.pcm.bits);
        // WavPack data is expected to unpack to exactly the same values, so no tolerance is
        // allowed.
        EXPECT_EQ(decoded->samples, s.pcm.samples) << sibling;
    }
    fs::remove_all(scratch);
    // The exact count shows that a pair was really found and compared; without it the test would
    // pass on a bundle that has none.
    EXPECT_EQ(siblings, 1);
}

TEST_F(GeneratedSamples, soxAndFfprobeAgreeOnRateChannelsAndDepth) {
    // sox checks every file; ffprobe, slow to start, the first file of each folder and kind.
    std::set<std::string> probed;
    for (const auto& s : samples()) {
        // The quotes carry paths with spaces through the shell.
        const std::string file = "'" + s.region.sampleFile.string() + "'";
        const auto sox = testkit::commandOutput("sox --i " + file);
        // The line break is part of the search, so that a shorter number cannot match the start of
        // a longer one, such as 4800 in 48000.
        EXPECT_NE(sox.find("Channels       : " + std::to_string(s.pcm.channels) + "\n"), std::string::npos) << sox;
        EXPECT_NE(sox.find("Sample Rate    : " + std::to_string(s.pcm.sampleRate) + "\n"), std::string::npos) << sox;
        EXPECT_NE(sox.find("Precision      : " + std::to_string(s.pcm.bits) + "-bit\n"), std::string::npos) << sox;
        // Folder and extension together form the key, and a second file with the same key is
        // skipped before ffprobe starts.
        const auto kind = s.region.sampleFile.parent_path().string() + s.region.sampleFile.extension().string();
        if (!probed.insert(kind).second) continue;
        const auto probe = testkit::commandOutput(
            "ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 " + file);
        // The output is one bare line with the rate before the channels, for example "44100,2".
        EXPECT_EQ(probe, std::to_string(s.pcm.sampleRate) + "," + std::to_string(s.pcm.channels) + "\n") << file;
    }
    EXPECT_GE(probed.size(), 6u);
}

TEST_F(GeneratedSamples, everySampleSoundsAtItsRootKey) {
    for (const auto& s : samples()) {
        // Equal temperament from key 69 at 440 Hz: key 57 is twelve semitones lower and gives 220
        // Hz.
        const double expected = 440.0 * std::pow(2.0, (s.region.rootKey - 69) / 12.0);
        // Looped samples are measured from their loop on, others from 0.05 seconds in, which is
        // frame 2400 at 48000 Hz, past the very start of the sound.
        const auto from = isLooped(s) ? static_cast<std::int64_t>(*s.region.loopStart)
                                      : static_cast<std::int64_t>(0.05 * s.pcm.sampleRate);
        const double found = strongestFrequencyNear(s.pcm, from, expected);
        // The distance is in cents, hundredths of a semitone. For 440 Hz the limit of 30 lies at
        // about 447.7 Hz. A result of 0 Hz gives an infinite distance and fails too.
        EXPECT_LT(std::fabs(1200.0 * std::log2(found / expected)), 30.0)
            << s.region.sampleFile << ": " << found << " Hz for " << expected << " Hz";
    }
}

TEST_F(GeneratedSamples, anIndependentPitchTrackerHearsEverySustainedSampleAtItsRootKey) {
    // A tracker hears a sound's period, not its strongest component: a rank or a partial
    // below the note would put the period an octave (or more) under it.
    for (const auto& s : samples()) {
        if (!isWav(s) || !isLooped(s)) continue;
        // Key 31 is about 49.0 Hz and is skipped below; key 32, about 51.9 Hz, is the lowest one
        // tested.
        const double expected = 440.0 * std::pow(2.0, (s.region.rootKey - 69) / 12.0);
        // The tracker's window of 2048 samples holds the two periods it needs from about 50 Hz on.
        if (expected < 50.0) continue;
        // The tracker takes its starting point in seconds, so the loop's first frame is divided by
        // the sample rate.
        const double heard =
            soundmeasure::aubioPitchHz(s.region.sampleFile, *s.region.loopStart / static_cast<double>(s.pcm.sampleRate));
        ASSERT_GT(heard, 0.0) << s.region.sampleFile;
        EXPECT_LT(std::fabs(soundmeasure::cents(heard, expected)), 50.0)
            << s.region.sampleFile << ": heard " << heard << " Hz for " << expected << " Hz";
    }
}

// The generator, run by hand into a scratch folder.
class SoundBundleGenerator : public testing::Test {
protected:
    // The fixture is built anew for each test, so each starts with an empty folder that its
    // destructor removes.
    SoundBundleGenerator() : folder(fs::temp_directory_path() / ("bundle-generator-" + std::to_string(getpid()))) {
        fs::create_directories(folder);
    }
    ~SoundBundleGenerator() override { fs::remove_all(folder); }

    // The shell prints "done" only after an exit status of 0. The whole output is compared, so a
    // generator that prints anything to standard output counts as failed as well; its error text
    // is discarded.
    static bool run(const fs::path& target) {
        const char* binary = std::getenv("VELORA_BINARY_DIR");
        const auto program = fs::path(binary ? binary : ".") / "bin" / "sound_bundle";
        return testkit::commandOutput("'" + program.string() + "' '" + target.string() + "' 2>/dev/null && echo done") ==
               "done\n";
    }

    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST_F(SoundBundleGenerator, writesTheSameFilesEveryRunAndReplacesTheFolderWhole) {
    fs::create_directories(folder / "Sounds");
    // This file is not part of the bundle, so it can vanish only if the generator replaces the
    // folder and does not merely write into it.
    std::ofstream(folder / "Sounds" / "stale.txt") << "left from an older run";
    ASSERT_TRUE(run(folder));
    EXPECT_FALSE(fs::exists(folder / "Sounds" / "stale.txt"));
    // No half-written folder may remain under the temporary name after a successful run.
    EXPECT_FALSE(fs::exists(folder / "Sounds.partial"));
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(generatedBundle() / "Sounds")) {
        if (!e.is_regular_file()) continue;
        ++files;
        // The path relative to the bundle still begins with "Sounds", so it fits straight under
        // the scratch folder.
        const auto again = folder / fs::relative(e.path(), generatedBundle());
        ASSERT_TRUE(fs::exists(again)) << again;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary files into the
        // test log.
        EXPECT_TRUE(bytes(e.path()) == bytes(again)) << again << " differs between runs";
    }
    std::size_t filesAgain = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder / "Sounds")) filesAgain += e.is_regular_file();
    // Each file of the bundle was found in the new run, so equal counts mean that the new run has
    // no extra ones.
    EXPECT_EQ(files, filesAgain);
}

// The target given is an ordinary file, so no folder can be made beneath it. The run must report
// failure and leave the file's content as it was.
TEST_F(SoundBundleGenerator, reportsFailureWhenTheBundleFolderCannotBeMade) {
    fs::create_directories(folder / "Sounds");
    std::ofstream(folder / "Sounds" / "kept.txt") << "kept";
    EXPECT_FALSE(run(folder / "Sounds" / "kept.txt"));
    EXPECT_EQ(bytes(folder / "Sounds" / "kept.txt"), "kept");
}

}  // namespace
