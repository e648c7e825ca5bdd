/*
 * Checks a vocoder that sounds a held position of a sample table, first through its bare DSP
 * kernel and then through the node inside an offline engine graph. The kernel tests hand a
 * generated sine to setUpTable, call start, set amplitude and position, render cycles into plain
 * buffers and measure pitch and level there. A new table is heard after the start that follows
 * setUpTable, so that order matters. The graph tests go the longer way, from a WAV file on disk
 * through loading and rate conversion to the rendered output.
 */
#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoder.hpp"

#include "platform/avfaudio/SoundFile.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"
#include "support/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Row = VLPhaseLockedVocoderParameters;

// Returns a malloc block holding a sine of peak 0.5. The tests pass it straight to setUpTable and
// do not free it themselves.
float* sine(std::size_t frames, double hz, double rate = 44100) {
    auto* buffer = static_cast<float*>(std::malloc(frames * sizeof(float)));
    for (std::size_t i = 0; i < frames; ++i)
        buffer[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return buffer;
}

// The downcast is unchecked, so the factory has to return exactly this kernel type.
std::unique_ptr<VLPhaseLockedVocoderDSP> makeVocoder(int channels) {
    return std::unique_ptr<VLPhaseLockedVocoderDSP>(
        static_cast<VLPhaseLockedVocoderDSP*>(createPhaseLockedVocoderDSP(channels, 44100)));
}

// Frequency of the rising zero crossings of `samples` from `from` on.
double frequency(const float* samples, std::size_t from, std::size_t to, double rate = 44100) {
    // N crossings enclose N - 1 whole periods, so the pitch is that count over the frames between
    // the first and the last one. Crossings at 100, 200 and 300 give 2 * 44100 / 200 = 441 Hz.
    // Fewer than two return 0, which also avoids dividing by a zero distance.
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] <= 0 && samples[i] > 0) {
            // The count is compared before it is raised, so first is set by the first crossing
            // alone while last moves on with each one.
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0.0;
}

TEST(VLPhaseLockedVocoderDSP, PassesTheSharedKernelChecks) {
    testkit::KernelKitOptions options;
    options.name = "phase-locked vocoder";
    options.make = [](int c, double rate) {
        return std::unique_ptr<VLDSPBase>(createPhaseLockedVocoderDSP(c, rate));
    };
    // The sound comes from the table and not from an input, so silent input does not imply silent
    // output.
    options.hasInput = false;
    options.silenceGivesSilence = false;
    options.configure = [](VLDSPBase& k) {
        k.setUpTable(sine(44100, 440), 44100);
        k.start();
        k.setParameter(Row::amplitude, 1.0f, true);
        k.setParameter(Row::position, 0.5f, true);
    };
    testkit::runKernelChecks(options);
}

TEST(VLPhaseLockedVocoderDSP, IsSilentBeforeStartAndAfterDeinitAndWritesEveryChannel) {
    auto k = makeVocoder(3);
    k->setParameter(Row::amplitude, 1.0f, true);
    k->setParameter(Row::position, 0.5f, true);
    testkit::KernelBuffers buffers(3, 4096);
    // Filling with 7 first shows that the kernel writes the zeros itself: a channel left untouched
    // would still hold 7.
    buffers.fillOutput(7.0f);
    testkit::renderCycle(*k, nullptr, buffers.output(), 4096);
    for (int c = 0; c < 3; ++c)
        for (float v : buffers.outputChannel(c)) ASSERT_EQ(v, 0.0f) << "before the first start";

    k->setUpTable(sine(44100, 440), 44100);
    EXPECT_EQ(k->tableSize(), 44100u);
    k->start();
    testkit::renderCycle(*k, nullptr, buffers.output(), 4096, 4096);
    // The second half alone is measured, so the first 2048 frames after the start may still be
    // settling. The other 2048 hold about 20 periods of 440 Hz.
    EXPECT_NEAR(frequency(buffers.outputChannel(0).data(), 2048, 4096), 440, 10);
    EXPECT_EQ(buffers.outputChannel(1), buffers.outputChannel(0));
    EXPECT_EQ(buffers.outputChannel(2), buffers.outputChannel(0));

    k->deinit();
    EXPECT_FALSE(k->hasModule());
    // init and start alone do not bring the sound back: deinit dropped the module, and the earlier
    // table is not taken up again.
    k->init(3, 44100);
    k->start();
    testkit::renderCycle(*k, nullptr, buffers.output(), 4096, 8192);
    for (float v : buffers.outputChannel(0)) ASSERT_EQ(v, 0.0f) << "after deinit, until a new table";
}

TEST(VLPhaseLockedVocoderDSP, SwapsInTheNextTableAtACycleBoundaryWithoutTheRenderThreadAllocating) {
    auto k = makeVocoder(2);
    k->setParameter(Row::amplitude, 1.0f, true);
    k->setParameter(Row::position, 0.5f, true);
    k->setUpTable(sine(44100, 440), 44100);
    k->start();
    testkit::KernelBuffers buffers(2, 8192);
    testkit::RenderAllocationWatch watch;
    testkit::renderCycle(*k, nullptr, buffers.output(), 8192);
    EXPECT_NEAR(frequency(buffers.outputChannel(0).data(), 4096, 8192), 440, 5);
    // sine allocates this block while the watch is active, yet the expected total stays 0, so the
    // watch counts the work inside the render cycles and not the setup between them.
    k->setUpTable(sine(44100, 660), 44100);
    k->start();  // built aside, the old module freed here
    testkit::renderCycle(*k, nullptr, buffers.output(), 8192, 8192);
    EXPECT_NEAR(frequency(buffers.outputChannel(0).data(), 4096, 8192), 660, 5);
    EXPECT_EQ(watch.allocations() + watch.releases(), 0u);
}

TEST(VLPhaseLockedVocoderDSP, PlaysTheTableInTuneAndAtItsLevelAtEveryPosition) {
    // A second of a 1 kHz sine at amplitude 0.5 (rms 0.354), held at positions from its first
    // frame to its last: the spectral peak stays at 1 kHz and the level at the table's.
    const double positions[] = {0.0, 0.01, 0.25, 0.5, 0.98, 1.0};
    for (const double at : positions) {
        SCOPED_TRACE(at);
        auto k = makeVocoder(2);
        k->setUpTable(sine(44100, 1000), 44100);
        k->start();
        // Here the parameters follow start, whereas the two tests above set them before it; both
        // orders have to work.
        k->setParameter(Row::amplitude, 1.0f, true);
        k->setParameter(Row::position, static_cast<float>(at), true);
        testkit::KernelBuffers buffers(2, 16384);
        testkit::renderCycle(*k, nullptr, buffers.output(), 16384);
        const float* held = buffers.outputChannel(0).data() + 8192;
        // The 1 Hz tolerance is finer than the 5.4 Hz bin spacing of a plain 8192-point spectrum
        // at 44100 Hz.
        EXPECT_NEAR(testkit::spectralPeakFrequency(held, 8192, 44100), 1000.0, 1.0);
        // One dB either way lets the rms lie between about 0.315 and 0.397 around the sine's
        // 0.354.
        EXPECT_NEAR(20 * std::log10(testkit::rms(held, 8192) / (0.5 / std::sqrt(2.0))), 0.0, 1.0) << "dB";
    }
}

// Keeps the test files in a folder named after the process id, so test processes running side by
// side do not share it. The destructor deletes the folder, so a Files object has to outlive any
// use of its paths.
struct Files {
    Files() : folder(fs::temp_directory_path() / ("vlvocoder-" + std::to_string(getpid()))) {
        fs::create_directories(folder);
    }
    ~Files() { fs::remove_all(folder); }
    // Writes a sine with the same value in each channel, closes the file and returns it reopened
    // for reading, or null if that fails.
    std::shared_ptr<AVAudioFile> write(const std::string& name, std::uint32_t channels, double rate, double seconds,
                                       double hz = 440) {
        platform::SoundFile::Description d;
        d.container = platform::SoundFile::Container::wav;
        d.encoding = platform::SoundFile::Encoding::float32;
        d.sampleRate = rate;
        d.channelCount = channels;
        const auto frames = static_cast<std::int64_t>(rate * seconds);
        // Samples are interleaved: channel c of frame f sits at f * channels + c, so frame 3,
        // channel 1 of a stereo file is element 7.
        std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
        for (std::int64_t f = 0; f < frames; ++f)
            for (std::uint32_t c = 0; c < channels; ++c)
                samples[static_cast<std::size_t>(f) * channels + c] =
                    static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(f) / rate));
        auto file = platform::SoundFile::create(folder / name, d);
        EXPECT_TRUE(file);
        EXPECT_TRUE((*file)->writeInterleaved(samples.data(), frames));
        EXPECT_TRUE((*file)->close());
        auto opened = AVAudioFile::forReading(folder / name);
        EXPECT_TRUE(opened);
        return opened ? *opened : nullptr;
    }
    fs::path folder;
};

using VocoderGraph = testkit::NodeGraph;

TEST_F(VocoderGraph, LoadsTheFileAtTheEngineRateAndPlaysItTransposedAtAHeldPosition) {
    Files files;
    EXPECT_EQ(VLPhaseLockedVocoder::defaultAmplitude, 0.0);
    EXPECT_EQ(VLPhaseLockedVocoder::defaultPitchRatio, 1.0);
    EXPECT_EQ(VLPhaseLockedVocoder::pitchRatioRange, (ClosedRange<double>{0.0, 1000.0}));
    struct Case {
        const char* name;
        std::uint32_t channels;
        double rate;
        double seconds;
        std::uint32_t tableFrames;
    };
    // Both files last one second, so at the engine's 44100 Hz both tables come to about 44100
    // frames, whether 48000 frames shrink or 22050 double. The check allows 8 frames either way
    // for the conversion.
    const Case cases[] = {
        {"stereo at 48 kHz", 2, 48000, 1.0, 44100},
        {"mono at 22.05 kHz", 1, 22050, 1.0, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vocoder = VLPhaseLockedVocoder::create(files.write("v.wav", c.channels, c.rate, c.seconds), 0.5, 1, 2);
        ASSERT_NE(vocoder->internalAU(), nullptr);
        EXPECT_EQ(AUAudioUnit::registration(VLPhaseLockedVocoder::ComponentDescription())->name,
                  "Local VLPhaseLockedVocoder");
        EXPECT_FALSE(vocoder->isStarted());
        play(vocoder->outputNode());
        // start is what loads the file, so the table size can be read only after it.
        vocoder->start();
        EXPECT_TRUE(vocoder->isStarted());
        const auto* kernel = static_cast<const VLPhaseLockedVocoderDSP*>(vocoder->internalAU()->kernel());
        EXPECT_NEAR(kernel->tableSize(), c.tableFrames, 8);
        // This first block is thrown away, so the pitch is measured once the vocoder has been
        // running for 4096 frames. The ratio of 2 given to create turns 440 Hz into 880.
        render(4096);
        auto out = render(4096);
        EXPECT_NEAR(frequency(out->floatChannelData()[0], 0, 4096), 880, 15) << "an octave up at a held position";
        // The engine is shared by the cases, so it is stopped and the node detached before the
        // next one is played.
        engine->stop();
        vocoder->detach();
    }
}

TEST_F(VocoderGraph, RefusesFilesItCannotLoadWithALogAndStaysStopped) {
    Files files;
    auto four = files.write("four.wav", 4, 44100, 0.1);
    // Creating the node succeeds even with four channels; the refusal comes from start.
    auto vocoder = VLPhaseLockedVocoder::create(four, 0, 1, 1);
    ASSERT_NE(vocoder->internalAU(), nullptr);
    platform::CapturedLog log;
    vocoder->start();
    EXPECT_TRUE(logged(log, "Unsupported Format, channel count is greater than stereo"));
    EXPECT_FALSE(vocoder->isStarted());
    // The second start reports a failed opening instead of the channel count, although the
    // AVAudioFile object is still held: the path is opened anew.
    fs::remove(files.folder / "four.wav");
    vocoder->start();
    EXPECT_TRUE(logged(log, "ExtAudioFileOpenURL FAILED, Error = -43"));
    EXPECT_FALSE(vocoder->isStarted());
}

}  // namespace
