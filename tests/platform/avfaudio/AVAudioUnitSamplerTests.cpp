/*
 * Plays the sampler through an offline engine and judges it by the sound it makes: frequency and
 * peak level measured on the rendered output. Instruments reach it as audio files, as SoundFont
 * programs or as a preset dictionary set through the class-info property. A test usually writes
 * generated sine files to a scratch folder, loads them, sends notes and controllers, renders, and
 * measures from the index that render returned. Refused loads must leave the earlier instrument
 * playing, and rendering must not allocate, even while other threads play and load. Messages take
 * effect when a later cycle is rendered, so a render has to come between a send and its check.
 */
#include "platform/avfaudio/AVAudioUnitSampler.hpp"

#include "ScratchFolder.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/SoundFontInstrument.hpp"
#include "platform/avfaudio/ZoneInstrument.hpp"
#include "platform/audiotoolbox/ExtAudioFile.hpp"
#include "platform/audiounit/AudioUnitProperties.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/GeneratedSamples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 44100;
// The step in which all output is rendered, about 11.6 ms at 44100 Hz. Message offsets from 0 to
// 511 fall within one cycle.
constexpr AVAudioFrameCount kCycle = 512;
// Tests that need this file skip themselves where it is not installed.
const std::filesystem::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Equal temperament around key 69 at 440 Hz: key 60 gives about 261.63 Hz and key 81 gives 880 Hz.
// Fractional keys work too, which the pitch bend check uses.
double keyFrequency(double key) { return 440.0 * std::exp2((key - 69.0) / 12.0); }

// An offline engine playing one sampler; `render` appends the stereo output.
struct SamplerRig {
    std::shared_ptr<AVAudioEngine> engine = std::make_shared<AVAudioEngine>();
    std::shared_ptr<AVAudioUnitSampler> sampler = std::make_shared<AVAudioUnitSampler>();
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    // Grow for the life of the rig and are never trimmed, so indices returned by earlier renders
    // stay valid.
    std::vector<float> left, right;

    explicit SamplerRig(double rate = kRate, const std::function<void(AVAudioUnitSampler&)>& beforeStart = {}) {
        // Runs before the sampler is attached or connected, so a load done here happens while the
        // unit still has its initial rate.
        if (beforeStart) beforeStart(*sampler);
        const auto stereo = *AVAudioFormat::standardFormat(rate, 2);
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, stereo, kCycle));
        engine->attach(sampler);
        engine->connect(sampler, engine->outputNode(), stereo);
        EXPECT_TRUE(engine->start());
        buffer = AVAudioPCMBuffer::create(stereo, kCycle);
    }
    ~SamplerRig() {
        engine->stop();
        engine->disableManualRenderingMode();
    }
    // Renders at least `seconds` of output and returns the index where it began.
    std::size_t render(double seconds) {
        const std::size_t begin = left.size();
        const auto frames = static_cast<std::size_t>(seconds * engine->manualRenderingFormat()->sampleRate());
        // Renders whole cycles, so the result is often longer than asked: 0.2 s at 44100 Hz is
        // 8820 frames and yields 18 cycles, 9216 frames. Callers take the count from left.size()
        // for this reason.
        while (left.size() - begin < frames) {
            EXPECT_TRUE(engine->renderOffline(kCycle, *buffer));
            left.insert(left.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + kCycle);
            right.insert(right.end(), buffer->floatChannelData()[1], buffer->floatChannelData()[1] + kCycle);
        }
        return begin;
    }
    // `begin + count` must not pass the end of what has been rendered; nothing here checks it. The
    // rate comes from the engine, so rigs at 48000 or 96000 Hz are measured correctly as well.
    double frequencyFrom(std::size_t begin, std::size_t count) const {
        return testkit::estimateFrequency(left.data() + begin, count, engine->manualRenderingFormat()->sampleRate());
    }
    float peakFrom(std::size_t begin, std::size_t count, bool rightChannel = false) const {
        return testkit::peak((rightChannel ? right : left).data() + begin, count);
    }
};

// The next 0.2 s: the 441 Hz test loop at amplitude 0.5 while `sounding`, else silence.
void expectTail(SamplerRig& rig, bool sounding) {
    const std::size_t late = rig.render(0.2);
    const std::size_t count = rig.left.size() - late;
    if (sounding) {
        EXPECT_NEAR(rig.peakFrom(late, count), 0.5f, 0.01f);
        EXPECT_NEAR(rig.frequencyFrom(late, count), 441.0, 0.5);
    } else {
        // Exactly zero, not merely quiet: a voice still fading out would fail here.
        EXPECT_EQ(rig.peakFrom(late, count), 0.0f);
    }
}

class AVAudioUnitSamplerTest : public testing::Test {
protected:
    avfaudiotest::ScratchFolder scratch{"sampler-unit"};

    // A failed write is reported but the path is still returned, so the load that follows fails
    // too.
    std::filesystem::path sample(const char* name, const testkit::GeneratedSample& generated) {
        const auto path = scratch.path / name;
        EXPECT_TRUE(testkit::writeSample(path, generated)) << name;
        return path;
    }
    // Three key zones at their roots and a velocity split in the middle one.
    std::vector<std::filesystem::path> multisample() {
        // Keys up to 54 belong to the low zone, 55 to 66 to the middle pair and 67 upwards to the
        // high one. In the middle, velocities up to 63 pick the soft file and 64 upwards the loud
        // one. The high file is stored at 22050 Hz so that playing it needs resampling as well as
        // repitching.
        return {
            sample("low.wav", {.frequency = keyFrequency(48), .amplitude = 0.5f, .rootKey = 48, .highKey = 54, .loop = {}}),
            sample("soft.wav", {.frequency = keyFrequency(60), .amplitude = 0.2f, .rootKey = 60, .lowKey = 55,
                                .highKey = 66, .highVelocity = 63, .loop = {}}),
            sample("loud.wav", {.frequency = keyFrequency(60), .amplitude = 0.8f, .rootKey = 60, .lowKey = 55,
                                .highKey = 66, .lowVelocity = 64, .loop = {}}),
            sample("high.wav", {.frequency = keyFrequency(72), .sampleRate = 22050, .frames = 22050,
                                .amplitude = 0.5f, .rootKey = 72, .lowKey = 67, .loop = {}}),
        };
    }
};

TEST_F(AVAudioUnitSamplerTest, ANewSamplerIsAnInstrumentUnitThatRendersSilenceEvenWhenPlayed) {
    SamplerRig rig;
    const auto& description = rig.sampler->auAudioUnit()->componentDescription();
    EXPECT_EQ(description.componentType, platform::fourCharCode("aumu"));
    EXPECT_EQ(description.componentSubType, platform::fourCharCode("samp"));
    EXPECT_EQ(description.componentManufacturer, platform::fourCharCode("appl"));
    // The note is accepted although no instrument is loaded; it simply makes no sound.
    ASSERT_TRUE(rig.sampler->startNote(60, 127, 0));
    rig.render(0.1);
    EXPECT_EQ(rig.peakFrom(0, rig.left.size()), 0.0f);
    EXPECT_EQ(rig.peakFrom(0, rig.right.size(), true), 0.0f);
}

TEST_F(AVAudioUnitSamplerTest, ANotePlaysTheFirstZoneHoldingItRepitchedAndResampledToTheOutputRate) {
    struct Case {
        const char* name;
        std::uint8_t key, velocity;
        double outputRate;
        float expectedPeak; // zone amplitude × (velocity / 127)²
    } cases[] = {
        {"the low zone at its root", 48, 127, kRate, 0.5f},
        {"the low zone a fifth up", 54, 127, kRate, 0.5f},
        {"the soft zone", 62, 40, kRate, 0.2f * (40.0f / 127) * (40.0f / 127)},
        {"the loud zone", 62, 100, kRate, 0.8f * (100.0f / 127) * (100.0f / 127)},
        {"a 22050 Hz zone at 44100 Hz", 76, 127, kRate, 0.5f},
        {"the same zone at 48000 Hz", 76, 127, 48000, 0.5f},
        {"a zone at 96000 Hz", 60, 127, 96000, 0.8f},
    };
    const auto files = multisample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerRig rig(c.outputRate);
        ASSERT_TRUE(rig.sampler->loadAudioFiles(files));
        rig.render(0.01);
        ASSERT_TRUE(rig.sampler->startNote(c.key, c.velocity, 0));
        const std::size_t begin = rig.render(0.3);
        const std::size_t count = rig.left.size() - begin;
        // The tolerance of 0.2 % is far below the 5.9 % between neighbouring semitones, so a wrong
        // root key or an ignored sample rate cannot pass.
        EXPECT_NEAR(rig.frequencyFrom(begin, count), keyFrequency(c.key), keyFrequency(c.key) * 0.002);
        // Gain follows the square of the velocity: the loud zone at velocity 100 peaks at 0.8 ×
        // (100 / 127)², about 0.496, and the soft one at 40 at about 0.020.
        EXPECT_NEAR(rig.peakFrom(begin, count), c.expectedPeak, 0.01f);
    }
}

TEST_F(AVAudioUnitSamplerTest, FilesWithoutInstrumentDataAreRoot60OverEveryKeyAndVelocityInEachFormat) {
    for (const char* name : {"plain.wav", "plain.aiff", "plain.caf", "plain.flac"}) {
        SCOPED_TRACE(name);
        SamplerRig rig;
        ASSERT_TRUE(rig.sampler->loadAudioFiles({sample(name, {.frequency = 261.6256, .instrumentData = false, .loop = {}})}));
        // Velocity 1 and the two outermost keys probe the edges of the default range. The gain at
        // that velocity is about 0.00006, so the check asks just for a level above zero.
        for (std::uint8_t key : {0, 60, 127}) {
            ASSERT_TRUE(rig.sampler->startNote(key, 1, 0));
            const std::size_t begin = rig.render(0.2);
            // Pitch is measured at the root alone, where the file plays back untransposed.
            if (key == 60) {
                EXPECT_NEAR(rig.frequencyFrom(begin, rig.left.size() - begin), 261.6256, 0.5);
            }
            EXPECT_GT(rig.peakFrom(begin, rig.left.size() - begin), 0.0f) << int(key);
            ASSERT_TRUE(rig.sampler->stopNote(key, 0));
            // Lets the released note die away so that it is not counted in the next key's
            // measurement.
            rig.render(0.1);
        }
    }
}

// At 44100 Hz a 441 Hz cycle is exactly 100 frames. The loop from 400 to 4400 therefore ends at
// the same phase it began with, and repeats without a step that would disturb the measured pitch
// or peak.
TEST_F(AVAudioUnitSamplerTest, ALoopingZoneSoundsPastItsEndAndAPlainOneStopsThere) {
    // 0.1 s of a 441 Hz sine: the loop holds 40 whole cycles.
    const auto looped = sample("looped.wav", {.frequency = 441, .frames = 4410, .rootKey = 69, .loop = {{400, 4400}}});
    const auto plain = sample("plain.wav", {.frequency = 441, .frames = 4410, .rootKey = 69, .loop = {}});
    for (const auto& [file, loops] : {std::pair{looped, true}, std::pair{plain, false}}) {
        SCOPED_TRACE(file.filename().string());
        SamplerRig rig;
        ASSERT_TRUE(rig.sampler->loadAudioFiles({file}));
        ASSERT_TRUE(rig.sampler->startNote(69, 127, 0));
        // Goes well past the 0.1 s the file lasts, so any sound found afterwards comes from the
        // loop.
        rig.render(0.5);
        expectTail(rig, loops);
    }
}

TEST_F(AVAudioUnitSamplerTest, ControllersBendTuningGainAndPanShapeTheSound) {
    // Two seconds of sound, so the 0.3 s measured cannot run past the file's end even when the
    // pitch is bent up.
    const auto file = sample("a.wav", {.frequency = 440, .frames = 88200, .rootKey = 69, .loop = {}});
    struct Case {
        const char* name;
        std::function<void(AVAudioUnitSampler&)> set;
        // 0 means the pitch is not measured, for the cases where the left channel is silent.
        double expectedFrequency;
        float expectedLeft, expectedRight;
    } cases[] = {
        {"nothing", [](AVAudioUnitSampler&) {}, 440, 0.5f, 0.5f},
        {"bend up fully", [](AVAudioUnitSampler& s) { s.sendPitchBend(16383, 0); }, 440 * std::exp2(2.0 * 8191 / 8192 / 12), 0.5f, 0.5f},
        {"bend down fully", [](AVAudioUnitSampler& s) { s.sendPitchBend(0, 0); }, 440 * std::exp2(-2.0 / 12), 0.5f, 0.5f},
        {"bend on another channel", [](AVAudioUnitSampler& s) { s.sendPitchBend(0, 1); }, 440, 0.5f, 0.5f},
        {"global tuning +100 cents", [](AVAudioUnitSampler& s) { s.setGlobalTuning(100); }, 440 * std::exp2(1.0 / 12), 0.5f, 0.5f},
        {"master gain -6.0206 dB", [](AVAudioUnitSampler& s) { s.setMasterGain(-6.0206f); }, 440, 0.25f, 0.25f},
        {"stereo pan -100", [](AVAudioUnitSampler& s) { s.setStereoPan(-100); }, 440, 0.5f, 0.0f},
        {"volume 0", [](AVAudioUnitSampler& s) { s.sendController(7, 0, 0); }, 0, 0.0f, 0.0f},
        {"pan controller fully right", [](AVAudioUnitSampler& s) { s.sendController(10, 127, 0); }, 0, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerRig rig;
        ASSERT_TRUE(rig.sampler->loadAudioFiles({file}));
        // Applied before the note starts. A full upward bend is 8191 / 8192 of two semitones
        // because the centre is 8192 and the top value 16383, while a bend of 0 is exactly two
        // semitones down. A gain of -6.0206 dB halves the peak from 0.5 to 0.25.
        c.set(*rig.sampler);
        ASSERT_TRUE(rig.sampler->startNote(69, 127, 0));
        const std::size_t begin = rig.render(0.3);
        const std::size_t count = rig.left.size() - begin;
        if (c.expectedFrequency > 0) {
            EXPECT_NEAR(rig.frequencyFrom(begin, count), c.expectedFrequency, c.expectedFrequency * 0.002);
        }
        EXPECT_NEAR(rig.peakFrom(begin, count), c.expectedLeft, 0.01f);
        // Panning fully to one side empties the other channel and leaves the remaining one at 0.5,
        // without a boost.
        EXPECT_NEAR(rig.peakFrom(begin, count, true), c.expectedRight, 0.01f);
    }
}

TEST_F(AVAudioUnitSamplerTest, NoteOffReleasesShortlyWhileTheSustainPedalHoldsUntilItRises) {
    const auto file = sample("a.wav", {.frequency = 440, .frames = 88200, .rootKey = 69, .loop = {}});
    SamplerRig rig;
    ASSERT_TRUE(rig.sampler->loadAudioFiles({file}));
    // The release time in frames plus one cycle of margin.
    const std::size_t tail = static_cast<std::size_t>(platform::ZoneInstrument::kReleaseSeconds * kRate) + kCycle;
    auto silentAfterRelease = [&] {
        const std::size_t begin = rig.render(0.1);
        // Looks past the fade and expects exact silence. The 0.1 s rendered is 9 cycles, 4608
        // frames, so kReleaseSeconds has to stay below 4096 / 44100, about 0.093 s; beyond that
        // the unsigned count would wrap around.
        return rig.peakFrom(begin + tail, rig.left.size() - begin - tail) == 0.0f;
    };
    rig.sampler->startNote(69, 127, 0);
    rig.render(0.05);
    rig.sampler->stopNote(69, 0);
    EXPECT_TRUE(silentAfterRelease()) << "a plain note-off";

    // Controller 64 is the sustain pedal, where 127 is down and 0 is up. With the pedal down, the
    // note-off below is remembered instead of starting the release.
    rig.sampler->sendController(64, 127, 0);
    rig.sampler->startNote(69, 127, 0);
    rig.sampler->stopNote(69, 0);
    const std::size_t held = rig.render(0.1);
    EXPECT_NEAR(rig.peakFrom(held, rig.left.size() - held), 0.5f, 0.01f) << "the pedal holds the note";
    rig.sampler->sendController(64, 0, 0);
    EXPECT_TRUE(silentAfterRelease()) << "the pedal's release";

    rig.sampler->startNote(69, 127, 0);
    rig.sampler->startNote(70, 127, 0);
    // Controller 123 is all notes off. The pedal is already up here, so both notes go into their
    // release at once.
    rig.sampler->sendController(123, 0, 0);
    EXPECT_TRUE(silentAfterRelease()) << "all notes off";

    rig.sampler->startNote(69, 127, 0);
    rig.render(0.05);
    rig.sampler->reset();
    // Measured from the first frame with no tail skipped, unlike the releases above: reset cuts
    // the sound without a fade.
    const std::size_t afterReset = rig.render(0.05);
    EXPECT_EQ(rig.peakFrom(afterReset, rig.left.size() - afterReset), 0.0f) << "reset silences at once";
}

TEST_F(AVAudioUnitSamplerTest, SixtyFourVoicesSoundAndTheSixtyFifthTakesTheOldest) {
    SamplerRig rig;
    // At amplitude 0.01 even 64 voices in phase add up to just 0.64.
    ASSERT_TRUE(rig.sampler->loadAudioFiles({sample("a.wav", {.frequency = 440, .frames = 88200, .amplitude = 0.01f, .loop = {}})}));
    for (std::uint8_t key = 30; key < 30 + platform::ZoneInstrument::kVoiceCount; ++key)
        ASSERT_TRUE(rig.sampler->startNote(key, 127, 0));
    // The voice count changes when the queued notes are rendered, so it is read after this and not
    // right after the sends.
    rig.render(0.02);
    auto& unit = static_cast<platform::SamplerUnit&>(*rig.sampler->auAudioUnit());
    // Looks the instrument up anew at each call. The reference cast throws std::bad_cast if the
    // unit holds another kind of instrument.
    auto voices = [&] { return dynamic_cast<const platform::ZoneInstrument&>(*unit.instrument()).activeVoices(); };
    EXPECT_EQ(voices(), 64u);
    // The 65th note takes over the voice of key 30, the first one started.
    ASSERT_TRUE(rig.sampler->startNote(120, 127, 0));
    ASSERT_TRUE(rig.sampler->stopNote(30, 0)); // the stolen note: nothing left to release
    rig.render(0.1);
    // Had the note-off for key 30 released the voice that now plays key 120, the count would have
    // dropped to 63.
    EXPECT_EQ(voices(), 64u);
}

TEST_F(AVAudioUnitSamplerTest, BadFilesAndFormatsAreRefusedAndThePreviousInstrumentPlaysOn) {
    const auto good = sample("good.wav", {.frequency = 440, .frames = 88200, .rootKey = 69, .loop = {}});
    const auto broken = scratch.write("broken.wav", "RIFF....WAVEnot audio");
    // The loop ends at frame 5000 in a file of 1000 frames, which the loader has to notice.
    const auto badLoop = sample("bad-loop.wav", {.frames = 1000, .loop = {{100, 5000}}});
    struct Case {
        const char* name;
        std::function<std::expected<void, Error>(AVAudioUnitSampler&)> load;
        // Text that the error must contain, so that a refusal for some other reason does not pass.
        const char* inDescription;
    } cases[] = {
        {"a missing file", [&](auto& s) { return s.loadAudioFiles({scratch.path / "missing.wav"}); }, "missing.wav"},
        {"a broken file after a good one", [&](auto& s) { return s.loadAudioFiles({good, broken}); }, "broken.wav"},
        {"a loop past the end", [&](auto& s) { return s.loadAudioFiles({badLoop}); }, "loop"},
        {"no files", [&](auto& s) { return s.loadAudioFiles({}); }, "No audio files"},
        {"an EXS instrument", [&](auto& s) { return s.loadInstrument(scratch.write("a.exs", "x")); }, "unsupported format"},
        {"a preset file", [&](auto& s) { return s.loadInstrument(scratch.write("a.aupreset", "x")); }, "unsupported format"},
        {"an EXS file as audio", [&](auto& s) { return s.loadAudioFiles({scratch.write("b.exs", "x")}); }, "unsupported format"},
        {"a broken SoundFont", [&](auto& s) { return s.loadInstrument(scratch.write("a.sf2", "RIFF")); }, "a.sf2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerRig rig;
        // A fresh rig with a working instrument for each case, so one refused load cannot affect
        // the next.
        ASSERT_TRUE(rig.sampler->loadAudioFiles({good}));
        const auto result = c.load(*rig.sampler);
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().description().find(c.inDescription), std::string::npos) << result.error();
        // The refused load must not have taken the instrument away: the note still sounds at 440
        // Hz.
        ASSERT_TRUE(rig.sampler->startNote(69, 127, 0));
        const std::size_t begin = rig.render(0.2);
        EXPECT_NEAR(rig.frequencyFrom(begin, rig.left.size() - begin), 440.0, 1.0);
    }
}

TEST_F(AVAudioUnitSamplerTest, RenderingAllocatesNothingWhileAnotherThreadPlaysAndALoadSwapsIn) {
    const auto files = multisample();
    SamplerRig rig;
    ASSERT_TRUE(rig.sampler->loadAudioFiles(files));
    rig.render(0.01);
    // Set by the player when it has sent its notes; the test's own thread keeps rendering until
    // then, so playing, loading and rendering overlap.
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int round = 0; round < 50; ++round)
            for (std::uint8_t key = 40; key < 80; ++key) {
                rig.sampler->startNote(key, static_cast<std::uint8_t>(1 + key), 0);
                // Stops the note begun three steps earlier, so several notes overlap and voices
                // are started and released all along.
                rig.sampler->stopNote(static_cast<std::uint8_t>(key - 3), 0);
            }
        done = true;
    });
    std::thread loader([&] {
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(rig.sampler->loadAudioFiles(files));
    });
    testkit::RenderAllocationWatch watch;
    while (!done) rig.render(0.01);
    // Both threads capture the rig by reference and must be joined before it is destroyed.
    loader.join();
    player.join();
    // Takes in messages still queued when the loop above ended.
    rig.render(0.05);
    EXPECT_EQ(watch.allocations(), 0u);
    // Each load replaces an instrument that may be sounding, so its memory has to be given back
    // outside the render path.
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_GT(rig.peakFrom(0, rig.left.size()), 0.0f);
}

TEST_F(AVAudioUnitSamplerTest, SoundFontProgramsLoadByBankAndAMissingProgramKeepsThePreviousOne) {
    if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "no " << kSoundFont;
    SamplerRig rig;
    auto& unit = static_cast<platform::SamplerUnit&>(*rig.sampler->auAudioUnit());
    // Fetched anew at each use because a load replaces the object. The result is null when the
    // instrument is not a SoundFont one.
    auto loaded = [&] { return dynamic_cast<const platform::SoundFontInstrument*>(unit.instrument()); };

    ASSERT_TRUE(rig.sampler->loadInstrument(kSoundFont));
    // Loading without naming a program selects bank 0, program 0.
    ASSERT_NE(loaded(), nullptr);
    EXPECT_EQ(loaded()->bank(), 0);
    EXPECT_EQ(loaded()->program(), 0);

    ASSERT_TRUE(rig.sampler->loadSoundBankInstrument(kSoundFont, 73, 0x79, 0)) << "a flute";
    EXPECT_EQ(loaded()->program(), 73);
    rig.sampler->startNote(69, 127, 0);
    std::size_t begin = rig.render(0.4);
    // Skips the first 8820 frames, 0.2 s, to measure the settled tone. The search range of 300 to
    // 600 Hz leaves out 220 and 880 Hz, so the estimate cannot settle an octave off.
    const double flute = testkit::estimatePeriodicFrequency(rig.left.data() + begin + 8820,
                                                            rig.left.size() - begin - 8820, kRate, 300, 600);
    EXPECT_NEAR(flute, 440.0, 440.0 * 0.01) << "measured " << flute;
    rig.sampler->stopNote(69, 0);
    // Gives the flute time to fade out before the percussion level is measured.
    rig.render(1.0);

    ASSERT_TRUE(rig.sampler->loadSoundBankInstrument(kSoundFont, 0, 0x78, 0)) << "the percussion kit";
    // The bank MSB picks the family: 0x79 selects melodic banks, and 0x78 the percussion kits,
    // which the SoundFont keeps in bank 128.
    EXPECT_EQ(loaded()->bank(), 128);
    rig.sampler->startNote(38, 127, 9); // snare
    begin = rig.render(0.2);
    EXPECT_GT(rig.peakFrom(begin, rig.left.size() - begin), 0.05f);

    struct Refused {
        const char* name;
        std::uint8_t program, msb, lsb;
    } refused[] = {{"a melodic bank the file lacks", 0, 0x79, 5}, {"a kit the file lacks", 99, 0x78, 0},
                   {"another bank MSB", 0, 0, 0}};
    // Compared by address below: a refused program must leave the very same object in place, not
    // an equal copy loaded again.
    const auto* before = unit.instrument();
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(rig.sampler->loadSoundBankInstrument(kSoundFont, r.program, r.msb, r.lsb));
        EXPECT_EQ(unit.instrument(), before);
    }
}

TEST_F(AVAudioUnitSamplerTest, ASoundFontRendersWithoutAllocatingAndFollowsARateChange) {
    if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "no " << kSoundFont;
    // Loaded at the unit's first rate, then played at the engine's.
    SamplerRig rig(48000, [](AVAudioUnitSampler& sampler) {
        ASSERT_TRUE(sampler.loadSoundBankInstrument(kSoundFont, 73, 0x79, 0));
        // The unit still runs at 44100 Hz here, since the rig connects it at 48000 Hz after this
        // callback.
        EXPECT_EQ(static_cast<platform::SamplerUnit&>(*sampler.auAudioUnit()).instrument()->sampleRate(), kRate);
    });
    auto& unit = static_cast<platform::SamplerUnit&>(*rig.sampler->auAudioUnit());
    // Connecting the node moved the already loaded instrument to the engine's rate, with no second
    // load.
    EXPECT_EQ(unit.instrument()->sampleRate(), 48000);
    rig.render(0.01);
    testkit::RenderAllocationWatch watch;
    rig.sampler->startNote(81, 127, 0);
    rig.sampler->sendController(64, 127, 0);
    rig.sampler->sendPitchBend(12000, 0);
    rig.sampler->setGlobalTuning(-100);
    const std::size_t begin = rig.render(0.4);
    EXPECT_EQ(watch.allocations(), 0u);
    // Bend 12000 is (12000 - 8192) / 8192 × 2 semitones; the tuning one semitone down.
    const double expected = keyFrequency(81 - 1 + 2.0 * (12000 - 8192) / 8192);
    // Skips 9600 frames, 0.2 s at 48000 Hz. The range from 0.75 to 1.4 times the expected pitch
    // shuts out both neighbouring octaves.
    EXPECT_NEAR(testkit::estimatePeriodicFrequency(rig.left.data() + begin + 9600, rig.left.size() - begin - 9600,
                                                   48000, expected * 0.75, expected * 1.4),
                expected, expected * 0.01);
}


// --- Presets through the class-info property ---

struct PresetZoneSpec {
    std::string path;
    // Both ends of the key range belong to the zone.
    std::int64_t minKey, maxKey, rootKey;
    // When false, all keys of the zone play the file at its own pitch and the root key has no
    // effect.
    bool pitchTracking = true;
    bool loopEnabled = false;
};

// A preset dictionary shaped as the sampler reads it: one layer, one waveform per zone.
PropertyListDictionary presetOf(const std::vector<PresetZoneSpec>& specs, bool oneShot) {
    PropertyListDictionary references;
    PropertyListArray zones;
    std::int64_t waveform = 268435457;
    for (const auto& spec : specs) {
        // A zone finds its file by number: the "waveform" value N in the zone refers to the
        // "Sample:N" entry here. The counter moves on when the zone below is built, so both must
        // use it in this order.
        references["Sample:" + std::to_string(waveform)] = PropertyListValue(spec.path);
        zones.emplace_back(PropertyListDictionary{
            {"ID", PropertyListValue(std::int64_t{1})},
            {"enabled", PropertyListValue(true)},
            {"loop enabled", PropertyListValue(spec.loopEnabled)},
            {"pitch tracking", PropertyListValue(spec.pitchTracking)},
            {"min key", PropertyListValue(spec.minKey)},
            {"max key", PropertyListValue(spec.maxKey)},
            {"root key", PropertyListValue(spec.rootKey)},
            {"waveform", PropertyListValue(waveform++)},
        });
    }
    PropertyListDictionary layer{{"Zones", PropertyListValue(std::move(zones))}};
    // Trigger mode 11 makes the layer one-shot: its notes ignore note-offs. Other layers leave the
    // key out altogether.
    if (oneShot) layer["trigger mode"] = PropertyListValue(std::int64_t{11});
    return {{"Instrument", PropertyListValue(PropertyListDictionary{
                               {"Layers", PropertyListValue(PropertyListArray{PropertyListValue(std::move(layer))})}})},
            {"file-references", PropertyListValue(std::move(references))},
            {"name", PropertyListValue("Test preset")}};
}

// The property's value is a pointer to the dictionary, so the call gets the address of that
// pointer and the size of a pointer, not of the dictionary.
OSStatus setPreset(AVAudioUnitSampler& sampler, const PropertyListDictionary& preset) {
    const PropertyListDictionary* address = &preset;
    return AudioUnitSetProperty(sampler.audioUnit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                &address, sizeof address);
}

// Reads the preset back by handing over a pointer to an empty dictionary for the unit to fill. No
// value means that the property call failed; an empty dictionary means that no preset is loaded.
std::optional<PropertyListDictionary> presetOf(AVAudioUnitSampler& sampler) {
    PropertyListDictionary preset;
    PropertyListDictionary* address = &preset;
    std::uint32_t size = sizeof address;
    if (AudioUnitGetProperty(sampler.audioUnit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &address,
                             &size) != noErr)
        return std::nullopt;
    return preset;
}

TEST_F(AVAudioUnitSamplerTest, APresetsZonesPlayByKeyRangeTransposedOnlyWithPitchTracking) {
    // The file's own instrument data (root 69, every key) is overridden by the preset's zones.
    const auto a = sample("a440.wav", {.frequency = 440, .frames = 44100, .rootKey = 69, .loop = {}});
    // The first zone tracks pitch from root 60, so key 72 gives 880 Hz and key 48 gives 220 Hz.
    // The second does not track, so keys 80 and 90 both give 440 Hz. Keys 47, 76 and 91 lie
    // outside both ranges and stay silent.
    const auto preset = presetOf({{a.string(), 48, 72, 60}, {a.string(), 80, 90, 85, false}}, false);
    struct Case {
        std::uint8_t key;
        double expected; // 0: silent
    } cases[] = {{60, 440}, {72, 880}, {48, 220}, {80, 440}, {90, 440}, {47, 0}, {76, 0}, {91, 0}};
    SamplerRig rig;
    ASSERT_EQ(setPreset(*rig.sampler, preset), noErr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        ASSERT_TRUE(rig.sampler->startNote(c.key, 127, 0));
        const std::size_t begin = rig.render(0.2);
        const std::size_t count = rig.left.size() - begin;
        if (c.expected > 0) {
            EXPECT_NEAR(rig.frequencyFrom(begin, count), c.expected, c.expected * 0.002);
        } else {
            EXPECT_EQ(rig.peakFrom(begin, count), 0.0f);
        }
        ASSERT_TRUE(rig.sampler->stopNote(c.key, 0));
        // Clears the release of this note, so that a silent case after it measures exact zero.
        rig.render(0.1);
    }
}

TEST_F(AVAudioUnitSamplerTest, APresetZoneLoopsOnlyWhereEnabledAndAOneShotLayerIgnoresNoteOffs) {
    // 44 whole cycles of 441 Hz without a loop of its own, and 0.1 s with one from frame 400.
    const auto plain = sample("short.wav", {.frequency = 441, .frames = 4400, .rootKey = 69, .loop = {}});
    const auto looped = sample("looped.wav", {.frequency = 441, .frames = 4410, .rootKey = 69, .loop = {{400, 4400}}});
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool loopEnabled, oneShot;
        // A value of 0.5 or more, such as 10, means that no note-off is sent in the case.
        double noteOffAfter;   // seconds
        bool soundsAtHalfSecond;
    } cases[] = {
        {"no loop enabled: ends with the file", plain, false, false, 10, false},
        {"the file's loop unused without loop enabled", looped, false, false, 10, false},
        {"loop enabled over the whole file", plain, true, false, 10, true},
        {"loop enabled over the file's loop", looped, true, false, 10, true},
        {"a note-off releases a looping zone", plain, true, false, 0.05, false},
        {"a one-shot looping zone ignores the note-off", plain, true, true, 0.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerRig rig;
        ASSERT_EQ(setPreset(*rig.sampler, presetOf({{c.file.string(), 69, 69, 69, true, c.loopEnabled}}, c.oneShot)),
                  noErr);
        ASSERT_TRUE(rig.sampler->startNote(69, 127, 0));
        rig.render(std::min(c.noteOffAfter, 0.5));
        if (c.noteOffAfter < 0.5) {
            ASSERT_TRUE(rig.sampler->stopNote(69, 0));
            // Sends all notes off as well, so the one-shot case shows that the layer ignores both
            // ways of ending a note.
            rig.sampler->sendController(123, 0, 0);
            // Brings each case to about half a second before the tail is judged, whenever its
            // note-off came.
            rig.render(0.5 - c.noteOffAfter);
        }
        expectTail(rig, c.soundsAtHalfSecond);
    }
}

TEST_F(AVAudioUnitSamplerTest, AOneShotZonePlaysToItsEndAndNoteOnsTakeTheirFrameOffsets) {
    const auto click = sample("click.wav", {.frequency = 441, .frames = 2000, .rootKey = 69, .loop = {}});
    SamplerRig rig;
    ASSERT_EQ(setPreset(*rig.sampler, presetOf({{click.string(), 0, 0, 0}, {click.string(), 1, 1, 1}}, true)), noErr);
    rig.render(0.01);
    // Covers the first and last frames of a 512-frame cycle. With offset 511 the note-off, one
    // frame later, already belongs to the next cycle.
    for (const std::uint32_t offset : {0u, 1u, 300u, 511u}) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(MusicDeviceMIDIEvent(rig.sampler->audioUnit(), 0x90, 1, 127, offset), noErr);
        ASSERT_EQ(MusicDeviceMIDIEvent(rig.sampler->audioUnit(), 0x80, 1, 0, offset + 1), noErr);
        const std::size_t begin = rig.render(0.1);
        std::size_t first = begin;
        while (first < rig.left.size() && rig.left[first] == 0.0f) ++first;
        // The sine's first frame is 0, so sound starts one frame after the note.
        EXPECT_EQ(first - begin, offset + 1);
        std::size_t last = rig.left.size();
        while (last > begin && rig.left[last - 1] == 0.0f) --last;
        // The click is 2000 frames long and fits in the 0.1 s rendered even at offset 511, so it
        // has ended before the next offset is tried. The margin of 2 allows for samples at or near
        // zero at its ends.
        EXPECT_NEAR(static_cast<double>(last - begin - offset), 2000.0, 2.0); // the note-off was ignored
    }
}

TEST_F(AVAudioUnitSamplerTest, ThePresetPropertyGivesBackTheLoadedPresetAndABadOneKeepsIt) {
    const auto a = sample("a440.wav", {.frequency = 440, .frames = 44100, .rootKey = 69, .loop = {}});
    const auto text = scratch.write("not-audio.wav", "this is no sound file");
    SamplerRig rig;
    const auto before = presetOf(*rig.sampler);
    ASSERT_TRUE(before);
    // A new sampler answers the request with an empty dictionary, not with an error.
    EXPECT_TRUE(before->empty());

    const auto good = presetOf({{a.string(), 0, 127, 69}}, true);
    ASSERT_EQ(setPreset(*rig.sampler, good), noErr);
    EXPECT_EQ(presetOf(*rig.sampler), good);

    auto unreferenced = good;
    // The zone keeps its waveform number but no longer has an entry to look it up in.
    unreferenced.erase("file-references");
    struct Case {
        const char* name;
        PropertyListDictionary preset;
        // Files that cannot be found or read give -43, while a preset that is malformed in itself
        // gives invalidPropertyValue.
        OSStatus status;
        const char* logged;
    } cases[] = {
        {"a missing file", presetOf({{a.string(), 0, 10, 5}, {(scratch.path / "gone.wav").string(), 11, 20, 15}}, true),
         -43, "gone.wav"},
        {"an unreadable file", presetOf({{text.string(), 0, 127, 60}}, false), -43, "not-audio.wav"},
        {"a waveform without a file reference", unreferenced, AUStatus::invalidPropertyValue, "file reference"},
        {"no instrument", PropertyListDictionary{{"name", PropertyListValue("x")}}, AUStatus::invalidPropertyValue,
         "layers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop so that a message from an earlier case cannot satisfy this one.
        platform::CapturedLog log;
        EXPECT_EQ(setPreset(*rig.sampler, c.preset), c.status);
        EXPECT_EQ(presetOf(*rig.sampler), good);
        const auto messages = log.messages();
        // One and the same message must say that the old preset stays and name the cause.
        EXPECT_TRUE(std::ranges::any_of(messages, [&](const std::string& m) {
            return m.find("previous one stays") != std::string::npos && m.find(c.logged) != std::string::npos;
        }));
        ASSERT_TRUE(rig.sampler->startNote(69, 127, 0)); // the previous preset plays on
        const std::size_t begin = rig.render(0.1);
        EXPECT_NEAR(rig.frequencyFrom(begin, rig.left.size() - begin), 440.0, 1.0);
        // The preset is one-shot, so a note-off would not end the note; reset silences it before
        // the next case.
        rig.sampler->reset();
        rig.render(0.01);
    }

    // An instrument loaded another way leaves no preset to give back.
    ASSERT_TRUE(rig.sampler->loadAudioFiles({a}));
    EXPECT_TRUE(presetOf(*rig.sampler)->empty());
}

TEST_F(AVAudioUnitSamplerTest, TheStreamFormatPropertyDescribesTheOutputBus) {
    SamplerRig rig(48000);
    AudioStreamBasicDescription format{};
    // Goes in as the room available and comes back as the size written.
    std::uint32_t size = sizeof format;
    ASSERT_EQ(AudioUnitGetProperty(rig.sampler->audioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &size),
              noErr);
    EXPECT_EQ(size, sizeof format);
    EXPECT_EQ(format.mSampleRate, 48000.0);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mFormatID, kAudioFormatLinearPCMID);
    EXPECT_EQ(format.mFormatFlags, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved);
    // One 32-bit float: in non-interleaved data the bytes per frame count a single channel, though
    // the format has two.
    EXPECT_EQ(format.mBytesPerFrame, 4u);
    EXPECT_EQ(format.mBitsPerChannel, 32u);
    // Starts as true so that the false expected below can come only from the call.
    bool writable = true;
    EXPECT_EQ(AudioUnitGetPropertyInfo(rig.sampler->audioUnit(), kAudioUnitProperty_StreamFormat,
                                       kAudioUnitScope_Output, 0, &size, &writable),
              noErr);
    EXPECT_FALSE(writable);
    // The sampler has a single output bus, element 0, so element 1 is refused. The global scope is
    // refused below with a status of its own.
    EXPECT_EQ(AudioUnitGetProperty(rig.sampler->audioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1,
                                   &format, &size),
              AUStatus::invalidElement);
    EXPECT_EQ(AudioUnitGetProperty(rig.sampler->audioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0,
                                   &format, &size),
              AUStatus::invalidScope);
    // Less than the structure needs, so the call must refuse and not write part of it.
    std::uint32_t small = 8;
    EXPECT_EQ(AudioUnitGetProperty(rig.sampler->audioUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &small),
              AUStatus::paramErr);
}

} // namespace
