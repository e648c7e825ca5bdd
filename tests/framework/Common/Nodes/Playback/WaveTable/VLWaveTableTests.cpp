/*
 * Tests the wave table player as a node, through its audio unit and kernel, and at the end the
 * kernel alone. Most files hold a ramp whose value is the frame number divided by 1000, so an
 * output sample tells which file position was read. The fixture makes the player, counts its
 * completion, load and loop callbacks, and renders by calling the unit directly with a running
 * sample time. Several tests skip allocate(): until render resources exist, points, rate and
 * position take effect at once and can be read from the kernel without rendering.
 */
#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTable.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

// A WAV file of `frames` frames whose channel c holds sample(c, frame), opened for reading.
std::shared_ptr<AVAudioFile> makeFile(const std::string& name, std::uint32_t frames, std::uint32_t channels,
                                      double rate, const std::function<float(std::uint32_t, std::uint32_t)>& sample) {
    // The process id keeps test processes that run at the same time from writing each other's
    // files.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("velora-wavetable-" + std::to_string(getpid()) + "-" + name + ".wav");
    {
        // 32-bit float keeps the samples exact and allows values above 1, which the ramps reach:
        // frame 44099 holds 44.099.
        const AVAudioSettings settings{{AVFormatIDKey, kAudioFormatLinearPCM},
                                       {AVSampleRateKey, rate},
                                       {AVNumberOfChannelsKey, static_cast<std::int64_t>(channels)},
                                       {AVLinearPCMBitDepthKey, std::int64_t{32}},
                                       {AVLinearPCMIsFloatKey, true}};
        auto writer = AVAudioFile::forWriting(path, settings);
        EXPECT_TRUE(writer.has_value());
        auto buffer = AVAudioPCMBuffer::create((*writer)->processingFormat(), frames);
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) buffer->floatChannelData()[c][f] = sample(c, f);
        // Creating the buffer only sets its capacity; the frame length decides how much is
        // written.
        buffer->setFrameLength(frames);
        EXPECT_TRUE((*writer)->writeFromBuffer(*buffer).has_value());
        (*writer)->close();
    }
    auto reader = AVAudioFile::forReading(path);
    EXPECT_TRUE(reader.has_value());
    // The name can go at once, because on POSIX systems a file that is open stays readable after
    // it is unlinked.
    std::filesystem::remove(path);
    return *reader;
}

// A ramp: channel 0 holds frame / 1000, channel 1 its negative.
float rampSample(std::uint32_t channel, std::uint32_t frame) {
    // Frame 400 holds 0.400, so tests can turn a sample back into a position. The negated second
    // channel shows up swapped or mixed channels.
    const float value = static_cast<float>(frame) / 1000.0f;
    return channel == 0 ? value : -value;
}

class WaveTable : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests look for refusal messages in the captured log, so logging has to be on.
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }
    void TearDown() override {
        // Only tests that called allocate() have resources to give back.
        if (allocated_) player->internalAU()->deallocateRenderResources();
    }

    // With a file the load callback has already run once on return. Without one, `maximumSamples`
    // decides how many frames the tables hold.
    void makePlayer(std::shared_ptr<AVAudioFile> file, std::uint32_t maximumSamples = 0) {
        player = VLWaveTable::create(std::move(file), 0, 0, 1, 1, maximumSamples, [this] { ++completions; },
                                     [this] { ++loads; });
        ASSERT_NE(player->internalAU(), nullptr);
        // The loop callback is not an argument of create, so it is added afterwards.
        player->setLoopCallback([this] { ++loops; });
    }
    // Render resources at `rate` Hz; from here on the render thread owns the play position.
    void allocate(double rate = 44100) {
        auto unit = player->internalAU();
        // The format has to be set before the resources are allocated, since the unit prepares
        // itself for that rate.
        ASSERT_TRUE(unit->outputBus()->setFormat(*AVAudioFormat::standardFormat(rate, 2)));
        ASSERT_TRUE(unit->allocateRenderResources());
        // Set last: if an assertion above fails, the function returns early and TearDown does not
        // free what was not allocated.
        allocated_ = true;
    }
    // Renders `frames` frames in cycles of up to 256; returns both channels.
    std::vector<std::vector<float>> render(std::uint32_t frames) {
        // Filled with 9, a value no expected output has, so frames the unit leaves unwritten are
        // noticed.
        std::vector<std::vector<float>> out(2, std::vector<float>(frames, 9.0f));
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t n = std::min<std::uint32_t>(256, frames - done);
            AudioBufferList list;
            list.mNumberBuffers = 2;
            // One buffer per channel, each holding n floats of 4 bytes and starting where the
            // previous cycle ended.
            for (std::uint32_t c = 0; c < 2; ++c) list.mBuffers[c] = {1, n * 4, out[c].data() + done};
            AudioTimeStamp stamp{};
            // The time carries on over separate calls of render(), so the unit sees one unbroken
            // timeline.
            stamp.mSampleTime = static_cast<double>(sampleTime_);
            stamp.mFlags = kAudioTimeStampSampleTimeValid;
            AudioUnitRenderActionFlags flags = 0;
            // Entered for each cycle, after `out` has been allocated, so the test's own buffers
            // are not part of the render work.
            platform::RenderThreadScope scope;
            EXPECT_EQ(player->internalAU()->render(&flags, &stamp, n, 0, &list, {}), noErr);
            sampleTime_ += n;
            done += n;
        }
        return out;
    }
    const VLWaveTableDSPKernel& kernel() const { return player->internalAU()->kernel(); }
    // Searches for a fragment, so a test need not repeat a whole message.
    bool logged(const std::string& text) const {
        for (const auto& message : log_.messages())
            if (message.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<VLWaveTable> player;
    // Atomic because the callbacks can run on a thread other than the one that reads the counts.
    std::atomic<int> completions{0}, loads{0}, loops{0};
    platform::CapturedLog log_;

private:
    bool allocated_ = false;
    std::int64_t sampleTime_ = 0;
};

TEST_F(WaveTable, IsAnInstrumentUnitWithItsSixParameters) {
    // There is no file, so the size of 100 checked below comes from `maximumSamples` alone.
    makePlayer(nullptr, 100);
    const auto registration = AUAudioUnit::registration(VLWaveTable::ComponentDescription());
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->name, "Local VLWaveTable");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_EQ(registration->description.componentType, platform::fourCharCode("aumu"));
    EXPECT_EQ(registration->description.componentSubType, platform::fourCharCode("smpl"));
    auto tree = player->internalAU()->parameterTree();
    struct Case {
        const char* identifier;
        AUParameterAddress address;
        float min, max, value;
    } cases[] = {{"startPoint", 0, 0, 1, 0},     {"endPoint", 1, 0, 1, 1},  {"loopStartPoint", 2, 0, 1, 0},
                 {"loopEndPoint", 3, 0, 1, 1},   {"rate", 4, -10, 10, 1}, {"volume", 5, 0, 10, 1}};
    for (const auto& c : cases) {
        auto parameter = (*tree)[c.identifier];
        ASSERT_NE(parameter, nullptr) << c.identifier;
        EXPECT_EQ(parameter->address(), c.address) << c.identifier;
        EXPECT_EQ(parameter->minValue(), c.min) << c.identifier;
        EXPECT_EQ(parameter->maxValue(), c.max) << c.identifier;
    }
    // The accessor must return the tree's own parameter object, not a second one with equal
    // values.
    EXPECT_EQ(player->rateParameter(), (*tree)["rate"]);
    EXPECT_EQ(player->size(), 100u);
    EXPECT_EQ(player->internalAU()->size(), 100u) << "each table holds maximumSamples frames";
    EXPECT_EQ(player->normalizedPosition(), 0.0);
}

// A 44100 Hz file in a 48000 Hz output moves 44100 / 48000 = 0.91875 file frames per output frame.
// Output frame 47000 thus reads position 43181.25 and should hold about 43.181, a value between
// two stored samples.
TEST_F(WaveTable, PlaysAStereoFileAtItsOwnRateIntoAFasterOutputAndCompletesOnce) {
    makePlayer(makeFile("stereo", 44100, 2, 44100, rampSample));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(player->endPoint(), 44100u);
    EXPECT_EQ(player->originalSampleRate(), 44100.0);
    allocate(48000);
    player->start();
    EXPECT_TRUE(player->isStarted());
    // Created after allocate() and start(), whose allocations are allowed.
    testkit::RenderAllocationWatch watch;
    auto out = render(48000);
    EXPECT_EQ(watch.allocations(), 0u);
    for (std::uint32_t f : {0u, 1u, 100u, 47000u}) {
        const double expected = f * 0.91875 / 1000.0;
        EXPECT_NEAR(out[0][f], expected, 1e-3) << "frame " << f;
        EXPECT_NEAR(out[1][f], -expected, 1e-3) << "frame " << f;
    }
    EXPECT_EQ(completions, 0) << "frame 47999 reads position 44099.1";
    // The first of these frames would read 48000 * 0.91875 = 44100, exactly the end point, so the
    // play ends there and all 64 frames are silent.
    out = render(64);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(player->isStarted());
    for (float sample : out[0]) ASSERT_EQ(sample, 0.0f);
    // More rendering after the end must not report completion again.
    render(1000);
    EXPECT_EQ(completions, 1);
}

TEST_F(WaveTable, ABackwardPlayRunsFromTheEndPointDownToTheStartPoint) {
    makePlayer(makeFile("backward", 1000, 2, 44100, rampSample));
    // Set before the resources exist, so the rate is -1 from the first frame and does not glide
    // there from 1.
    player->setRate(-1);
    allocate();
    player->start();
    render(1);
    EXPECT_NEAR(player->normalizedPosition(), 1.0, 0.002);
    // 500 frames have now been played, half of the 1000 in the file.
    render(499);
    EXPECT_NEAR(player->normalizedPosition(), 0.5, 0.002);
    auto out = render(400);
    EXPECT_LT(out[0][399], out[0][0]);
    // Brings the total to 1100 frames, past the 1000 of the file, so the play has ended at the
    // start point.
    render(200);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(player->normalizedPosition(), 0.0, 0.002);
}

TEST_F(WaveTable, ARateTurnedBackwardsJustBeforeAStartOnARunningUnitPlaysTheFileBackwards) {
    // A 1000-frame ramp from 0 to 0.999 plays forwards on a rendering unit; the rate is turned to
    // -1 (ramped by the unit) and the play started again at once: the whole file plays from its
    // end down to its start, and completes only there.
    makePlayer(makeFile("turned", 1000, 2, 44100, rampSample));
    // At 44100 Hz this is a glide of 882 frames. A play started at the end point with the rate
    // still near 1 would step past the end almost at once, so the start has to use the rate that
    // was asked for.
    player->setRampDuration(0.02);
    allocate();
    player->start();
    render(300);
    player->setRate(-1);
    player->start();
    auto out = render(990);
    EXPECT_EQ(completions, 0) << "the play ended after a few frames";
    // At rate -1, output frame f reads about position 999 - f; the tolerance of 0.003 allows for a
    // start a few frames off.
    EXPECT_NEAR(out[0][2], 0.997, 0.003);
    EXPECT_NEAR(out[0][500], 0.499, 0.003);
    EXPECT_NEAR(out[0][980], 0.019, 0.003);
    EXPECT_NEAR(out[1][500], -0.499, 0.003);
    // 1010 frames since the second start, more than the file holds, so completion is due now and
    // not earlier.
    render(20);
    EXPECT_EQ(completions, 1);
}

TEST_F(WaveTable, TemporaryPointsAreLimitedToTheSizeAndAStartPointAloneOnlyAppliesForwards) {
    makePlayer(makeFile("temporary", 1000, 1, 44100, rampSample));
    // 5000 lies beyond the 1000 frames of the file and is cut to 1000.
    player->play(5000);
    EXPECT_EQ(kernel().tempStartPoint.load(), 1000.0f);
    EXPECT_EQ(kernel().position.load(), 1000.0);
    player->stop();
    player->setRate(-1);
    player->play(300);
    EXPECT_EQ(kernel().position.load(), 1000.0) << "backwards from the end point";
    player->stop();
    // The second argument is a duration: 100 + 200 gives the temporary end of 300.
    player->play(100, 200);
    EXPECT_EQ(kernel().position.load(), 300.0) << "both temporary points: backwards from the temporary end";
    player->stop();
    EXPECT_FALSE(kernel().useTempStartPoint.load());
    EXPECT_FALSE(kernel().useTempEndPoint.load());
    player->setRate(1);
    // Here the second argument is itself the end, so 250 is stored as given.
    player->playFromTo(200, 250);
    EXPECT_EQ(kernel().position.load(), 200.0);
    EXPECT_EQ(kernel().tempEndPoint.load(), 250.0f);
}

TEST_F(WaveTable, LoopsOverTheLoopRegionWithACallbackAtEveryWrapAndNeverCompletes) {
    makePlayer(makeFile("loop", 1000, 2, 44100, rampSample));
    player->setLoopStartPoint(400);
    player->setLoopEndPoint(500);
    player->setLoopEnabled(true);
    allocate();
    player->start();
    render(1000); // frames 0 to 999 read positions 0 to 999
    EXPECT_EQ(loops, 0);
    // This frame would read position 1000, the end point, so the play moves into the loop instead
    // of completing.
    auto out = render(1);
    EXPECT_EQ(loops, 1) << "the main play ends beyond the loop exit: the loop callback runs in the same frame";
    EXPECT_NEAR(out[0][0], 0.400, 1e-4) << "from the loop entry";
    // The entry frame read 400. The next 99 frames read 401 to 499, and the hundredth reaches 500
    // and wraps to 400, the second callback.
    out = render(100);
    EXPECT_EQ(loops, 2);
    // The loop is 100 frames long, so 1000 frames add ten wraps to the two so far.
    render(1000);
    EXPECT_EQ(loops, 12);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(player->isStarted());
}

// The main play runs up to the end point at 600, then the loop runs from 500 down to 300 although
// the rate is positive.
TEST_F(WaveTable, ALoopEndBelowTheLoopStartLoopsBackwardsForAPositiveRate) {
    makePlayer(makeFile("backloop", 1000, 1, 44100, rampSample));
    player->setEndPoint(600);
    player->setLoopStartPoint(500);
    player->setLoopEndPoint(300);
    player->setLoopEnabled(true);
    allocate();
    player->start();
    // Frames 0 to 599 play the main region; the last frame reaches 600 and enters the loop.
    render(601);
    EXPECT_TRUE(kernel().inLoopPhase.load());
    auto out = render(300);
    EXPECT_LT(out[0][99], out[0][0]) << "the playhead runs down";
    // The loop spans 200 frames, so 300 frames hold one wrap. Entering the loop adds no callback
    // here, unlike a main play that ends beyond the loop's exit.
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(completions, 0);
}

TEST_F(WaveTable, StoppingCallsNothingAndClearsTheTemporaryPoints) {
    makePlayer(makeFile("stop", 1000, 2, 44100, rampSample));
    allocate();
    // Plays 50 frames from position 100. Only 10 are rendered before the stop, so the play is cut
    // off in the middle.
    player->play(100, 50);
    render(10);
    player->stop();
    EXPECT_FALSE(player->isStarted());
    EXPECT_FALSE(kernel().useTempStartPoint.load());
    EXPECT_FALSE(kernel().useTempEndPoint.load());
    // Far more than the 40 frames that were left, so a play that was still running would have
    // completed.
    auto out = render(2000);
    for (float sample : out[0]) ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(loops, 0);
}

TEST_F(WaveTable, ANoteOnRestartsThePlayAtItsVelocityAndANoteOffStopsIt) {
    // The file is a constant 0.5, so the output level shows the gain of the velocity and nothing
    // else.
    makePlayer(makeFile("notes", 2000, 1, 44100, [](std::uint32_t, std::uint32_t) { return 0.5f; }));
    allocate();
    auto unit = player->internalAU();
    const std::uint8_t loud[] = {0x90, 60, 127};
    // Full velocity gives a gain of 1, so the file's 0.5 comes out unchanged.
    ASSERT_TRUE(unit->scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, loud));
    auto out = render(100);
    EXPECT_FLOAT_EQ(out[0][50], 0.5f);
    EXPECT_FLOAT_EQ(out[1][50], 0.5f) << "a mono file fills both tables";
    // 0x91 is a note-on for the second MIDI channel, which must act like the first. Velocity 0 is
    // treated as a silent note here and not as a note-off.
    const std::uint8_t silent[] = {0x91, 60, 0};
    ASSERT_TRUE(unit->scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, silent));
    out = render(10);
    EXPECT_TRUE(player->isStarted()) << "velocity 0 restarts the play, silent";
    // Ten frames after a restart at 0. Had the first play gone on, the position would be 110.
    EXPECT_NEAR(kernel().position.load(), 10.0, 1e-9);
    EXPECT_EQ(out[0][5], 0.0f);
    const std::uint8_t off[] = {0x80, 60, 0};
    ASSERT_TRUE(unit->scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, off));
    render(1);
    EXPECT_FALSE(player->isStarted());
}

TEST_F(WaveTable, AnUnchangedPointDoesNotReachTheUnitAndStartPushesAllFourAgain) {
    makePlayer(makeFile("points", 1000, 1, 44100, rampSample));
    // Changes the unit behind the player's back. The player still holds 1000, so setting 1000
    // below counts as unchanged and the 123 stays until start().
    player->internalAU()->setEndPoint(123);
    player->setEndPoint(1000);
    EXPECT_EQ(kernel().endPoint.load(), 123.0f);
    // The unit gets the value cut to the file's 1000 frames, while the player keeps the 5000 it
    // was given.
    player->setLoopEndPoint(5000);
    EXPECT_EQ(kernel().loopEndPoint.load(), 1000.0f) << "limited to the size";
    EXPECT_EQ(player->loopEndPoint(), 5000u) << "stored unlimited";
    player->start();
    EXPECT_EQ(kernel().endPoint.load(), 1000.0f);
    EXPECT_EQ(kernel().loopEndPoint.load(), 1000.0f);
}

TEST_F(WaveTable, RateAndVolumeRampOnceSetUpAndAreSetAtOnceBefore) {
    makePlayer(makeFile("ramps", 20000, 1, 44100, [](std::uint32_t, std::uint32_t) { return 1.0f; }));
    player->setVolume(0.5);
    EXPECT_EQ(kernel().volume.load(), 0.5f);
    // A ramp of 100 frames at 44100 Hz.
    player->setRampDuration(100.0 / 44100.0);
    allocate();
    player->start();
    // Settles the output at 0.5 before the volume changes.
    render(10);
    player->setVolume(1.0);
    // The file is a constant 1, so each sample is the volume at that frame: near 0.5 at frame 0,
    // higher at 50, and exactly 1 at 150, after the ramp's end.
    auto out = render(200);
    EXPECT_LT(out[0][0], 0.6f);
    EXPECT_GT(out[0][50], out[0][0]);
    EXPECT_FLOAT_EQ(out[0][150], 1.0f);
    player->setRate(2.0);
    // Twice the ramp's length, so the rate has arrived at exactly 2.
    render(200);
    EXPECT_DOUBLE_EQ(kernel().rate.load(), 2.0);
}

TEST_F(WaveTable, RefusesFilesItCannotHoldAndPlaysPastThirtyTwoBitsLeavingEverythingAsItWas) {
    makePlayer(makeFile("first", 500, 2, 44100, rampSample));
    const auto first = player->avAudiofile();
    // The first file fixes the size of the tables at 500 frames.
    const std::uint32_t capacity = player->internalAU()->size();
    EXPECT_EQ(capacity, 500u);
    struct Case {
        const char* name;
        std::shared_ptr<AVAudioFile> file;
        const char* message;
    } cases[] = {
        {"three channels", makeFile("three", 100, 3, 44100, rampSample), "only supports mono or stereo"},
        {"larger than the tables", makeFile("larger", 501, 1, 44100, rampSample), "into tables of 500 frames"},
    };
    // Each refusal must leave a message and change nothing: the old file, end point and size stay,
    // and no load is reported.
    for (const auto& c : cases) {
        player->load(c.file);
        EXPECT_TRUE(logged(c.message)) << c.name;
        EXPECT_EQ(player->avAudiofile(), first) << c.name;
        EXPECT_EQ(player->endPoint(), 500u) << c.name;
        EXPECT_EQ(kernel().current_size.load(), 500u) << c.name;
        EXPECT_EQ(loads, 1) << c.name;
    }
    // 4294967000 + 1000 is 705 above the largest 32-bit value and would wrap round to 704, so the
    // play is refused before it starts.
    player->play(4294967000u, 1000u);
    EXPECT_TRUE(logged("the end passes 32 bits"));
    EXPECT_FALSE(player->isStarted());

    // A smaller file fits the tables made for the first.
    player->load(makeFile("smaller", 200, 1, 44100, rampSample));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(player->size(), 200u);
    // The tables keep their 500 frames; only the size of the loaded file is now 200.
    EXPECT_EQ(player->internalAU()->size(), 500u);
}

TEST_F(WaveTable, AnEmptyRegionOrARateOfZeroGivesPositionZero) {
    makePlayer(makeFile("empty", 100, 1, 44100, rampSample));
    player->setStartPoint(50);
    // Start and end are equal, so the region has no length to divide the position by; the result
    // must be 0, not NaN.
    player->setEndPoint(50);
    player->start();
    EXPECT_EQ(player->normalizedPosition(), 0.0);
    player->setEndPoint(100);
    // The region is 50 to 100 again, but the playhead stays at its start, which is 0 in normalized
    // terms.
    player->setRate(0);
    player->start();
    EXPECT_EQ(player->normalizedPosition(), 0.0);
    allocate();
    auto out = render(100);
    EXPECT_TRUE(std::isfinite(out[0][99]));
    // At rate 0 the end point is not reached, so nothing completes.
    EXPECT_EQ(completions, 0);
}

TEST_F(WaveTable, TheLoadCallbackRunsOnTheLoadingThread) {
    makePlayer(nullptr, 1000);
    std::thread::id ranOn;
    // Replaces the handler given to create, so only the load on the other thread is recorded.
    player->setLoadCompletionHandler([&] { ranOn = std::this_thread::get_id(); });
    std::thread::id loader;
    // Joined at once, so both ids are written before they are compared.
    std::thread([&] {
        loader = std::this_thread::get_id();
        player->load(makeFile("thread", 10, 1, 44100, rampSample));
    }).join();
    EXPECT_EQ(ranOn, loader);
}

// The kernel with a loaded sine, looping, at rate 0.7: the kit's checks with no input.
TEST(VLWaveTableDSPKernel, PassesTheSharedKernelChecksThroughTheFirstGenerationAdapter) {
    // A reset is what the unit does at each allocation: the kernel's init, then a new start.
    testkit::FirstGenerationHooks<VLWaveTableDSPKernel> hooks;
    hooks.reset = [](VLWaveTableDSPKernel& k) {
        // Uses the kernel's own channel count and rate, so the reset does not alter its format.
        k.init(k.channels, k.sampleRate);
        k.start();
    };
    auto options = testkit::firstGenerationOptions<VLWaveTableDSPKernel>("wave table", hooks);
    options.hasInput = false;
    options.silenceGivesSilence = false;
    options.configure = [](VLDSPBase& base) {
        auto& kernel = static_cast<testkit::FirstGenerationKernel<VLWaveTableDSPKernel>&>(base).kernel();
        std::vector<float> sine(1000);
        for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<float>(std::sin(0.05 * double(i)));
        const float* channels[] = {sine.data()};
        // The tables have to exist before data is loaded; 2000 frames leave room beyond the 1000
        // of the sine.
        ASSERT_TRUE(kernel.setupAudioFileTable(2000));
        ASSERT_TRUE(kernel.loadAudioData(channels, 1, 1000, 44100));
        // There is no player here to pass the points on, so they are stored in the kernel
        // directly.
        kernel.endPoint.store(1000);
        // The loop covers 800 frames, which take about 1143 output frames at rate 0.7.
        kernel.loopStartPoint.store(100);
        kernel.loopEndPoint.store(900);
        kernel.loop.store(true);
        // The ramper and the stored rate get the same value, so the play does not begin with a
        // glide.
        kernel.rateRamper.setImmediate(0.7f);
        kernel.rate.store(0.7);
        // Comes last, so that the points, the loop and the rate are in place when the play begins.
        kernel.start();
    };
    testkit::runKernelChecks(options);
}

} // namespace
