/*
 * Renders a metronome through an offline engine and finds its clicks in the recorded samples, so
 * beat times are checked to the frame and volumes by their peaks. The rig keeps what it renders
 * from frame 0 on, so an index into its output is also a sample time that playback can be
 * scheduled at. Other tests need no engine: they read back properties, captured log lines or the
 * sample files that the metronome's preset refers to.
 */
#include "framework/core/VLSamplerMetronome.hpp"

#include "framework/Common/Internals/Presets/AVAudioUnitSampler+PresetLoading.hpp"
#include "framework/Common/Internals/Presets/VLPresetManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/GeneratedSamples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr AVAudioFrameCount kCycle = 512;

// An offline engine playing one metronome at 44100 Hz; `render` appends channel 0.
struct MetronomeRig {
    std::shared_ptr<AVAudioEngine> engine = std::make_shared<AVAudioEngine>();
    std::shared_ptr<VLSamplerMetronome> metronome;
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    std::vector<float> output;

    explicit MetronomeRig(std::shared_ptr<VLSamplerMetronome> made) : metronome(std::move(made)) {
        const auto stereo = *AVAudioFormat::standardFormat(kRate, 2);
        // Manual rendering has to be on before the engine starts, and the node has to be attached
        // before it can be connected.
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo, kCycle));
        engine->attach(metronome);
        engine->connect(metronome, engine->outputNode(), stereo);
        EXPECT_TRUE(engine->start());
        buffer = AVAudioPCMBuffer::create(stereo, kCycle);
        render(kCycle); // the timeline's first render cycle
    }
    ~MetronomeRig() {
        engine->stop();
        engine->disableManualRenderingMode();
    }
    // Works in whole cycles, so the count is rounded up: 50000 frames take 98 cycles and append
    // 50176.
    void render(std::size_t frames) {
        for (std::size_t done = 0; done < frames; done += kCycle) {
            EXPECT_TRUE(engine->renderOffline(kCycle, *buffer));
            output.insert(output.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + kCycle);
        }
    }
    // Starts the bar at output frame `frame` (a frame of a later cycle).
    void playAt(std::int64_t frame) { metronome->play(AVAudioTime::withSampleTime(frame, kRate)); }

    struct Click {
        std::size_t frame; // first sounding frame
        float peak;
    };
    // Sounding stretches separated by at least 1000 silent frames.
    std::vector<Click> clicks() const {
        std::vector<Click> found;
        std::size_t lastSound = 0;
        for (std::size_t i = 0; i < output.size(); ++i) {
            if (output[i] == 0.0f) continue;
            // A sine passes through 0, so a single silent frame must not end a click. Only a gap
            // of more than 1000 frames starts a new one; at 2646 frames a beat, the tightest
            // spacing used here, a 1000-frame click still leaves a gap of about 1646.
            if (found.empty() || i - lastSound > 1000) found.push_back({i, 0.0f});
            found.back().peak = std::max(found.back().peak, std::fabs(output[i]));
            lastSound = i;
        }
        return found;
    }
};

class VLSamplerMetronomeTest : public testing::Test {
protected:
    void SetUp() override { VLSettings::setEnableLogging(true); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A sine click whose first frame is 0, so it sounds from the frame after its note.
    std::filesystem::path click(const char* name, float amplitude) {
        const auto path = folder / name;
        EXPECT_TRUE(testkit::writeSample(path, {.frequency = 441, .frames = 1000, .amplitude = amplitude,
                                                .instrumentData = false, .loop = {}}));
        return path;
    }
    static bool logged(const platform::CapturedLog& log, const std::string& text) {
        const auto messages = log.messages();
        return std::ranges::any_of(messages, [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
    // The result is a set, so a file that several zones share counts once; if no preset is
    // returned, the set is empty.
    static std::set<std::string> referencedFiles(VLSamplerMetronome& metronome) {
        auto loaded = preset(metronome);
        std::set<std::string> files;
        if (loaded)
            for (const auto& [key, value] : *VLPresetManager::fileReferences(*loaded)) files.insert(*value.string());
        return files;
    }

    // The process id in the name keeps test processes that run side by side out of each other's
    // folder. Being a member initializer, this runs before SetUp and the test body, and TearDown
    // removes the folder again.
    std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("metronome-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
};

TEST_F(VLSamplerMetronomeTest, ABarOfFourAt120PlaysTheDownbeatAndThreeBeatsAtTheirExactFrames) {
    MetronomeRig rig(std::make_shared<VLSamplerMetronome>(click("beat.wav", 0.5f), click("down.wav", 0.9f)));
    auto& m = *rig.metronome;
    EXPECT_EQ(m.tempo(), 120.0);
    EXPECT_EQ(m.beatCount(), 4);
    EXPECT_FALSE(m.isPlaying());
    EXPECT_EQ(m.beatTime(), 0.0);
    EXPECT_EQ(m.beatVolume(), 1.0f);
    ASSERT_NE(m.tap(), nullptr);
    EXPECT_TRUE(m.tap()->preRender());

    // At 120 a beat lasts 44100 * 60 / 120 = 22050 frames. The start lies 188 frames into a cycle,
    // so a note rounded to a cycle boundary would show up as a wrong frame.
    const std::int64_t start = 700; // inside the second cycle
    rig.playAt(start);
    EXPECT_TRUE(m.isPlaying());
    rig.render(88200 + 30000);
    const auto clicks = rig.clicks();
    // Beats every 22050 frames; the bar of 88200 loops to the next downbeat.
    const std::size_t expected[] = {0, 22050, 44100, 66150, 88200, 110250};
    ASSERT_EQ(clicks.size(), std::size(expected));
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clicks[i].frame, static_cast<std::size_t>(start) + expected[i] + 1);
        // Clicks 0 and 4 are downbeats; the second of them shows that the loop returns to the
        // downbeat sound.
        EXPECT_NEAR(clicks[i].peak, i % 4 == 0 ? 0.9f : 0.5f, 0.01f);
    }
}

TEST_F(VLSamplerMetronomeTest, BeatCountTempoAndVolumesShapeTheBar) {
    struct Case {
        const char* name;
        std::function<void(VLSamplerMetronome&)> set;
        // About 50000 frames are rendered after the start, so at 120 the beats at 0, 22050 and
        // 44100 fit, and at 60 only those at 0 and 44100. A silent downbeat leaves no click at
        // all, so its list begins at 22050.
        std::vector<std::size_t> frames; // of the clicks after the start
        // At volume 0.5 the velocity is 63 and the peak falls with the square of 63 / 127, so a
        // 0.5 click is expected at 0.5 * 0.246 = 0.123.
        std::vector<float> peaks;
    } cases[] = {
        {"one beat: only downbeats", [](VLSamplerMetronome& m) { m.setBeatCount(1); }, {0, 22050, 44100},
         {0.9f, 0.9f, 0.9f}},
        {"three beats at 60", [](VLSamplerMetronome& m) { m.setBeatCount(3); m.setTempo(60); }, {0, 44100},
         {0.9f, 0.5f}},
        {"beat volume one half (velocity 63)", [](VLSamplerMetronome& m) { m.setBeatVolume(0.5f); }, {0, 22050, 44100},
         {0.9f, 0.5f * (63.0f / 127) * (63.0f / 127), 0.5f * (63.0f / 127) * (63.0f / 127)}},
        {"downbeat silent", [](VLSamplerMetronome& m) { m.setDownBeatVolume(0); }, {22050, 44100}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetronomeRig rig(std::make_shared<VLSamplerMetronome>(click("beat.wav", 0.5f), click("down.wav", 0.9f)));
        c.set(*rig.metronome);
        rig.playAt(kCycle);
        rig.render(50000);
        const auto clicks = rig.clicks();
        ASSERT_EQ(clicks.size(), c.frames.size());
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            EXPECT_EQ(clicks[i].frame, kCycle + c.frames[i] + 1) << i;
            EXPECT_NEAR(clicks[i].peak, c.peaks[i], 0.01f) << i;
        }
    }
}

TEST_F(VLSamplerMetronomeTest, VolumesAreClampedAndStoredAsAByte) {
    VLSamplerMetronome m(click("beat.wav", 0.5f));
    struct Case {
        // The byte is cut, not rounded: 0.5 * 255 = 127.5 is kept as 127 and reads back as 127 /
        // 255. Not-a-number has to count as 0, which a plain clamp by comparison can let through.
        float set, read;
    } cases[] = {{0.5f, 127.0f / 255}, {1.0f, 1.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        m.setBeatVolume(c.set);
        m.setDownBeatVolume(c.set);
        EXPECT_EQ(m.beatVolume(), c.read);
        EXPECT_EQ(m.downBeatVolume(), c.read);
    }
}

TEST_F(VLSamplerMetronomeTest, BadCountsAndTemposAreRefusedWithALogLine) {
    VLSamplerMetronome m(click("beat.wav", 0.5f));
    // A position away from 0 shows that a refused call doesn't move the metronome either.
    m.setBeatTime(1.5);
    const AudioTimeStamp now = AVAudioTime::withSampleTime(0, kRate).audioTimeStamp();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* logged;
    } cases[] = {
        {"33 beats", [&] { m.setBeatCount(33); }, "Beats must be <= 32"},
        {"0 beats", [&] { m.setBeatCount(0); }, "Beats must be >= 1"},
        {"-3 beats", [&] { m.setBeatCount(-3); }, "Beats must be >= 1"},
        {"40 beats with a tempo", [&] { m.setTempo(100, 40, now); }, "Beats must be <= 32"},
        {"tempo 0", [&] { m.setTempo(0); }, "Tempo must be > 0"},
        {"tempo -60", [&] { m.setTempo(-60, 4, now); }, "Tempo must be > 0"},
        {"tempo NaN", [&] { m.setTempo(std::numeric_limits<double>::quiet_NaN()); }, "Tempo must be > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CapturedLog log;
        c.call();
        EXPECT_TRUE(logged(log, c.logged));
        // Refusal is all or nothing: the case with tempo 100 and 40 beats must leave the tempo at
        // 120 although 100 by itself is valid.
        EXPECT_EQ(m.beatCount(), 4);
        EXPECT_EQ(m.tempo(), 120.0);
        EXPECT_EQ(m.beatTime(), 1.5);
    }
    m.setBeatCount(32);
    EXPECT_EQ(m.beatCount(), 32);
}

TEST_F(VLSamplerMetronomeTest, ATempoChangeKeepsThePositionInBeats) {
    VLSamplerMetronome m(click("beat.wav", 0.5f));
    m.setBeatTime(2.5);
    EXPECT_DOUBLE_EQ(m.beatTime(), 2.5);
    m.setTempo(60);
    EXPECT_DOUBLE_EQ(m.tempo(), 60.0);
    // A position kept in seconds would fail here: 2.5 beats are 1.25 s at 120 but 2.5 s at 60.
    EXPECT_DOUBLE_EQ(m.beatTime(), 2.5);
    m.setTempo(90);
    EXPECT_NEAR(m.beatTime(), 2.5, 1e-4); // whole samples of the new tempo
}

TEST_F(VLSamplerMetronomeTest, OneSoundServesBothBeatsAndMissingFilesFallBackToTheBeeps) {
    const auto beat = click("beat.wav", 0.5f);
    {
        VLSamplerMetronome m(beat);
        EXPECT_EQ(referencedFiles(m), std::set<std::string>{beat.string()});
        auto loaded = *preset(m);
        EXPECT_EQ(VLPresetManager::zones(loaded)->size(), 2u);
    }
    {
        VLSamplerMetronome m(std::nullopt, beat);
        EXPECT_EQ(referencedFiles(m), std::set<std::string>{beat.string()});
    }
    // Capture starts before the constructor runs, because that is where the missing file is
    // reported.
    platform::CapturedLog log;
    const auto missing = folder / "missing.wav";
    VLSamplerMetronome m(missing);
    EXPECT_TRUE(logged(log, "File doesn't exist at " + missing.string()));
    const auto beeps = referencedFiles(m);
    ASSERT_EQ(beeps.size(), 2u);
    m.setDownBeatSound(beat);
    // Giving one sound replaces both beeps, not just the downbeat's, as when only a downbeat sound
    // is passed to the constructor.
    EXPECT_EQ(referencedFiles(m), std::set<std::string>{beat.string()});
}

TEST_F(VLSamplerMetronomeTest, TheDefaultBeepsSoundAtTheirPitchesAndTheirPrivateFilesAreGone) {
    MetronomeRig rig(std::make_shared<VLSamplerMetronome>());
    const auto files = referencedFiles(*rig.metronome);
    ASSERT_EQ(files.size(), 2u);
    std::set<std::string> names;
    for (const auto& file : files) {
        const std::filesystem::path path(file);
        names.insert(path.filename().string());
        // The preset still names the files although they and their folder are deleted, so the
        // clicks rendered below have to come from samples already in memory.
        EXPECT_FALSE(std::filesystem::exists(path)) << file;
        EXPECT_FALSE(std::filesystem::exists(path.parent_path())) << file;
        EXPECT_NE(path.parent_path(), std::filesystem::temp_directory_path()); // not the shared folder
    }
    EXPECT_EQ(names, (std::set<std::string>{"highBeep.caf", "lowBeep.caf"}));

    rig.playAt(kCycle);
    rig.render(30000);
    const auto clicks = rig.clicks();
    ASSERT_EQ(clicks.size(), 2u);
    // Downbeat: the high beep, 1046.5 Hz at full amplitude; then the low beep, 523.25 Hz at 0.75.
    const double pitches[] = {1046.5, 523.25};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Skips the first 176 frames, about 4 ms, so the pitch is measured inside the click and
        // not across its start.
        const float* from = rig.output.data() + clicks[i].frame + 176;
        EXPECT_NEAR(testkit::estimateFrequency(from, 1000, kRate), pitches[i], pitches[i] * 0.01);
    }
    EXPECT_GT(clicks[0].peak, 0.8f);
    EXPECT_NEAR(clicks[1].peak / clicks[0].peak, 0.75f, 0.05f);
}

TEST_F(VLSamplerMetronomeTest, PlayingAllocatesNothingOnTheRenderThread) {
    MetronomeRig rig(std::make_shared<VLSamplerMetronome>(click("beat.wav", 0.5f)));
    rig.metronome->setBeatCount(32);
    // At 1000 a beat takes 2646 frames, so the 44100 frames rendered hold about 16 clicks.
    rig.metronome->setTempo(1000);
    rig.playAt(kCycle);
    // Made after the setup and the start call, so what those allocate isn't counted.
    testkit::RenderAllocationWatch watch;
    rig.render(44100);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    // Without this check a silent metronome would pass.
    EXPECT_GT(rig.clicks().size(), 10u);
}

} // namespace
