/*
 * Checks the facade sampler against the platform sampler unit beneath it: how properties map, how
 * files, instruments and SoundFonts load or fail, and what is heard through an offline engine. The
 * fixture puts its files in a scratch folder and points VELORA_RESOURCE_DIR at it, so a bare name
 * such as "tone" is looked up there. Loading tests compare the unit's instrument pointer before
 * and after a call, which tells a kept instrument from a replaced one. Sound tests load first,
 * start the engine, play the note and then pull blocks, because play is refused while the engine
 * is not running.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLAppleSampler.hpp"

#include "framework/Common/Internals/ManagerFixture.hpp"
#include "framework/Common/Internals/VLError.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/avfaudio/SoundFontInstrument.hpp"
#include "platform/avfaudio/ZoneInstrument.hpp"
#include "support/GeneratedSamples.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace {

// SetUp copies this bank into the scratch folder when the machine has it, and the SoundFont test
// skips itself when it does not, so the other tests do not depend on it.
const std::filesystem::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A fresh engine and a scratch resource folder holding "tone.wav" (A 440, root 69) and, when
// the system has one, "bank.sf2".
class AppleSampler : public ManagerFixture {
protected:
    // The variable is set before the test body runs, since the bodies create their samplers and
    // load by name. The process id in the folder name keeps test processes running side by side
    // out of each other's files.
    void SetUp() override {
        ManagerFixture::SetUp();
        resources = std::filesystem::temp_directory_path() / ("apple-sampler-" + std::to_string(getpid()));
        std::filesystem::create_directories(resources);
        setenv("VELORA_RESOURCE_DIR", resources.c_str(), 1);
        ASSERT_TRUE(testkit::writeSample(resources / "tone.wav", {.frequency = 440, .frames = 88200, .loop = {}}));
        // Without an overwrite option copy_file fails if the target exists, so this relies on
        // TearDown having removed the folder of the previous test in the same process.
        if (std::filesystem::exists(kSoundFont)) std::filesystem::copy_file(kSoundFont, resources / "bank.sf2");
    }
    // Removes the whole folder, so files that single tests add, such as broken.wav or old.exs,
    // cannot be found by the next test. The base fixture goes last, mirroring SetUp.
    void TearDown() override {
        unsetenv("VELORA_RESOURCE_DIR");
        std::filesystem::remove_all(resources);
        ManagerFixture::TearDown();
    }

    // The cast is unchecked: it holds only as long as internalAU() is a platform SamplerUnit.
    static platform::SamplerUnit& unit(VLAppleSampler& sampler) {
        return static_cast<platform::SamplerUnit&>(*sampler.internalAU());
    }
    // Gives nullptr both when nothing is loaded and when the instrument is of another kind, such
    // as one made from a WAV file, so callers test the result before using it.
    static const platform::SoundFontInstrument* soundFont(VLAppleSampler& sampler) {
        return dynamic_cast<const platform::SoundFontInstrument*>(unit(sampler).instrument());
    }
    // Plays through the facade engine offline: connects the sampler to the output, renders
    // `seconds` and returns the left channel.
    std::vector<float> renderThrough(VLAppleSampler& sampler, double seconds,
                                     const std::function<void()>& whileRunning) {
        // The engine is switched to offline rendering before it is connected and started. The
        // callback runs after the start, so play is accepted, and before the first block, so a
        // note it plays belongs to the beginning of the result.
        auto engine = VLManager::engine();
        const auto format = VLSettings::audioFormat();
        EXPECT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 1024));
        engine->connect(sampler.avAudioNode(), engine->outputNode(), format);
        EXPECT_TRUE(engine->start());
        whileRunning();
        std::vector<float> left;
        auto buffer = AVAudioPCMBuffer::create(format, 1024);
        // Whole blocks are appended until the length is reached, so the result may be longer than
        // asked: at 44100 Hz, 0.1 s needs 4410 frames and five blocks return 5120.
        while (left.size() < seconds * format.sampleRate()) {
            EXPECT_TRUE(engine->renderOffline(1024, *buffer));
            left.insert(left.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 1024);
        }
        // Leaves manual rendering again, so that a test can call this helper twice, as the one on
        // refused notes does.
        engine->stop();
        engine->disableManualRenderingMode();
        return left;
    }

    std::filesystem::path resources;
};

TEST_F(AppleSampler, IsANodeOverThePlatformSamplerAttachedToTheSharedEngine) {
    VLAppleSampler sampler;
    ASSERT_NE(sampler.samplerUnit(), nullptr);
    EXPECT_EQ(sampler.avAudioUnit(), sampler.samplerUnit());
    EXPECT_EQ(sampler.avAudioNode(), sampler.samplerUnit());
    EXPECT_EQ(sampler.internalAU(), sampler.samplerUnit()->auAudioUnit());
    EXPECT_EQ(sampler.samplerUnit()->engine(), VLManager::engine());
}

TEST_F(AppleSampler, PropertiesMapOntoTheUnitsGainPanAndTuning) {
    VLAppleSampler sampler;
    // The rows run in order on one sampler, and each expects what the earlier ones left: the pan
    // rows still see a gain of -6. Volume 0 to 1 spans -90 to 0 dB, so 0.5 gives -90 + 0.5 * 90 =
    // -45. Pan is scaled by 100, and a tuning of 1.5 semitones becomes 150 cents.
    struct Case {
        const char* name;
        std::function<void()> set;
        float gain, pan, tuningCents;
    } cases[] = {
        {"volume 0", [&] { sampler.setVolume(0); }, -90, 0, 0},
        {"volume 1", [&] { sampler.setVolume(1); }, 0, 0, 0},
        {"volume 0.5", [&] { sampler.setVolume(0.5); }, -45, 0, 0},
        {"amplitude -6", [&] { sampler.setAmplitude(-6); }, -6, 0, 0},
        {"pan -1", [&] { sampler.setPan(-1); }, -6, -100, 0},
        {"pan 0.25", [&] { sampler.setPan(0.25); }, -6, 25, 0},
        {"tuning 1.5", [&] { sampler.setTuning(1.5); }, -6, 25, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_FLOAT_EQ(sampler.samplerUnit()->masterGain(), c.gain);
        EXPECT_FLOAT_EQ(sampler.samplerUnit()->stereoPan(), c.pan);
        EXPECT_FLOAT_EQ(sampler.samplerUnit()->globalTuning(), c.tuningCents);
    }
    // Volume and amplitude both drive the master gain and the later call wins there, yet volume()
    // still answers 0.5 after setAmplitude(-6) moved the gain.
    EXPECT_DOUBLE_EQ(sampler.tuning(), 1.5);
    EXPECT_DOUBLE_EQ(sampler.volume(), 0.5);
    EXPECT_DOUBLE_EQ(sampler.amplitude(), -6);
    EXPECT_DOUBLE_EQ(sampler.pan(), 0.25);
}

TEST_F(AppleSampler, FilesNotFoundAreURLErrors256WithTheirLogLines) {
    VLAppleSampler sampler;
    struct Case {
        const char* name;
        std::function<std::expected<void, Error>()> load;
        const char* logged;
    } cases[] = {
        {"a WAV file", [&] { return sampler.loadWav("missing"); }, "WAV file not found."},
        {"an EXS24 instrument", [&] { return sampler.loadEXS24("missing"); }, "File not found: missing"},
        {"an instrument", [&] { return sampler.loadInstrument("tone", "aupreset"); }, "File not found: tone"},
        {"a SoundFont", [&] { return sampler.loadMelodicSoundFont("missing", 0); }, "Soundfont file not found: missing"},
        {"an absolute path that does not exist", [&] { return sampler.loadWav((resources / "gone").string()); },
         "WAV file not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows expect the same "WAV file not found." line, so the log is emptied for each row;
        // otherwise the first one would satisfy the last.
        log.clear();
        const auto result = c.load();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().domain, "NSURLErrorDomain");
        EXPECT_EQ(result.error().code, 256);
        EXPECT_TRUE(logged(c.logged));
        // No load on this sampler has succeeded, so a failed lookup must leave it without an
        // instrument.
        EXPECT_EQ(unit(sampler).instrument(), nullptr);
    }
}

TEST_F(AppleSampler, LoadsFindFilesInTheBundleOrByAbsolutePathAndFailuresKeepTheInstrument) {
    VLAppleSampler sampler;
    ASSERT_TRUE(sampler.loadWav("tone"));
    const auto* tone = unit(sampler).instrument();
    ASSERT_NE(tone, nullptr);
    ASSERT_TRUE(sampler.loadWav((resources / "tone").string())) << "an absolute path without its extension";
    ASSERT_TRUE(sampler.loadPath((resources / "tone.wav").string())) << "an audio file as an instrument";
    ASSERT_TRUE(sampler.loadInstrument("tone", "wav"));

    // The temporary stream closes at the end of this statement, so the four bytes are on disk
    // before loadWav reads them. The file is found but has no usable content, which leads to
    // another log line than a missing file.
    std::ofstream(resources / "broken.wav") << "RIFF";
    const auto* before = unit(sampler).instrument();
    auto result = sampler.loadWav("broken");
    ASSERT_FALSE(result);
    EXPECT_TRUE(logged("Error loading wav file at " + (resources / "broken.wav").string()));
    EXPECT_EQ(unit(sampler).instrument(), before);

    // This file exists, so the error comes from its format and not from the lookup.
    std::ofstream(resources / "old.exs") << "x";
    result = sampler.loadEXS24("old");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().description().find("unsupported format"), std::string::npos);
    EXPECT_TRUE(logged("Error loading instrument resource old"));

    // The same file by absolute path goes through loadPath, which logs its own message. The check
    // below covers all the failures since `before` was taken.
    result = sampler.loadPath((resources / "old.exs").string());
    ASSERT_FALSE(result);
    EXPECT_TRUE(logged("Error VLSampler.loadPath loading file at " + (resources / "old.exs").string()));
    EXPECT_EQ(unit(sampler).instrument(), before);
}

TEST_F(AppleSampler, AudioFileListsAreStoredEvenWhenTheirLoadFails) {
    VLAppleSampler sampler;
    auto tone = VLAudioFile::forReading(resources / "tone.wav");
    ASSERT_TRUE(tone);
    ASSERT_TRUE(sampler.loadAudioFile(*tone));
    EXPECT_EQ(sampler.audioFiles(), std::vector{*tone});

    std::ofstream(resources / "short.wav") << "x";
    // The loop ends at frame 500 of a sample with 100 frames. The file still opens for reading, so
    // the failure comes only when the sampler loads it.
    ASSERT_TRUE(testkit::writeSample(resources / "looped.wav", {.frames = 100, .loop = {{10, 500}}}));
    auto badLoop = VLAudioFile::forReading(resources / "looped.wav");
    ASSERT_TRUE(badLoop);
    const auto* before = unit(sampler).instrument();
    // One bad file fails the whole list: the good tone in it does not become the instrument,
    // although the list of two is stored.
    EXPECT_FALSE(sampler.loadAudioFiles({*tone, *badLoop}));
    EXPECT_TRUE(logged("Error loading audio files"));
    EXPECT_EQ(sampler.audioFiles().size(), 2u);
    EXPECT_FALSE(sampler.loadAudioFile(*badLoop));
    EXPECT_TRUE(logged("Error loading audio file \"looped.wav\""));
    EXPECT_EQ(unit(sampler).instrument(), before);

    // The setter's result is not available here as a value, so the log line and the instrument
    // pointer stand in for it. Clearing the log keeps earlier failures out.
    log.clear();
    sampler.setAudioFiles({*badLoop});
    EXPECT_TRUE(logged("Could not load audio files"));
    sampler.setAudioFiles({*tone});
    EXPECT_NE(unit(sampler).instrument(), before) << "setting a good list loads it";
}

TEST_F(AppleSampler, SoundFontBanksBecomeMSBAndLSBAndOutOfRangeValuesLeaveTheUnitAlone) {
    if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "no " << kSoundFont;
    VLAppleSampler sampler;
    // Row order matters, because a refused row expects the bank and program of the last row that
    // loaded: the refusals all expect bank 0, program 41 from "type 121". Facade banks from 128 up
    // select percussion with the remainder as LSB, so 130 gives LSB 2, while bank() still reports
    // 128.
    struct Case {
        const char* name;
        std::function<std::expected<void, Error>()> load;
        bool loads;
        int bank, program; // of the instrument playing afterwards: the previous one after a refusal
    } cases[] = {
        {"bank 0 is melodic bank 0", [&] { return sampler.loadSoundFont("bank", 5, 0); }, true, 0, 5},
        {"bank 128 is percussion", [&] { return sampler.loadSoundFont("bank", 0, 128); }, true, 128, 0},
        {"bank 130 is percussion, LSB 2", [&] { return sampler.loadSoundFont("bank", 0, 130); }, true, 128, 0},
        {"melodic", [&] { return sampler.loadMelodicSoundFont("bank", 40); }, true, 0, 40},
        {"percussive", [&] { return sampler.loadPercussiveSoundFont("bank", 0); }, true, 128, 0},
        {"type 121", [&] { return sampler.loadSoundFontType("bank", 41, 121); }, true, 0, 41},
        {"bank 1 is a melodic bank the file lacks", [&] { return sampler.loadSoundFont("bank", 0, 1); }, false, 0, 41},
        {"preset 256", [&] { return sampler.loadSoundFont("bank", 256, 0); }, false, 0, 41},
        {"preset -1", [&] { return sampler.loadSoundFont("bank", -1, 0); }, false, 0, 41},
        {"a negative bank", [&] { return sampler.loadSoundFont("bank", 0, -1); }, false, 0, 41},
        {"type 256", [&] { return sampler.loadSoundFontType("bank", 0, 256); }, false, 0, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* before = unit(sampler).instrument();
        const auto result = c.load();
        EXPECT_EQ(result.has_value(), c.loads);
        if (!c.loads) {
            EXPECT_EQ(unit(sampler).instrument(), before);
        }
        // Stops the test before the null pointer of a missing SoundFont instrument would be
        // dereferenced below.
        ASSERT_NE(soundFont(sampler), nullptr);
        EXPECT_EQ(soundFont(sampler)->bank(), c.bank);
        EXPECT_EQ(soundFont(sampler)->program(), c.program);
    }
    EXPECT_TRUE(logged("Error loading SoundFont bank"));
}

TEST_F(AppleSampler, PlayNeedsARunningEngineWhileStopAlwaysReachesTheUnit) {
    VLAppleSampler sampler;
    ASSERT_TRUE(sampler.loadWav("tone"));
    const auto refused = sampler.play(69, 127, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), makeError(VLError::VeloraNotRunning));
    EXPECT_TRUE(logged("Cannot play note - Velora not running"));
    EXPECT_TRUE(sampler.stop(69, 0));
    EXPECT_FALSE(sampler.stop(69, 16)) << "a channel the unit refuses";

    // The refused note never sounds; a note played while the engine runs does.
    const auto silent = renderThrough(sampler, 0.1, [] {});
    // An exact zero peak shows that the refused note was not kept back and played once the engine
    // started.
    EXPECT_EQ(testkit::peak(silent.data(), silent.size()), 0.0f);
    const auto played = renderThrough(sampler, 0.3, [&] { EXPECT_TRUE(sampler.play(69, 127, 0)); });
    EXPECT_NEAR(testkit::estimateFrequency(played.data(), played.size(), 44100), 440.0, 0.5);
}

TEST_F(AppleSampler, PitchbendMovesTheNoteUpToTwoSemitones) {
    VLAppleSampler sampler;
    ASSERT_TRUE(sampler.loadWav("tone"));
    // The bend is set before the note starts. 0 is the bottom of MIDI's 14-bit bend range, so the
    // note sounds two semitones down: 440 * 2^(-2/12) is about 392 Hz.
    const auto bent = renderThrough(sampler, 0.3, [&] {
        sampler.setPitchbend(0, 0);
        ASSERT_TRUE(sampler.play(69, 127, 0));
    });
    EXPECT_NEAR(testkit::estimateFrequency(bent.data(), bent.size(), 44100), 440 * std::exp2(-2.0 / 12), 0.5);
}

TEST_F(AppleSampler, ANewUserLoadsASamplePlaysANoteOfflineAndGetsAWavFileAtItsPitch) {
    auto sampler = std::make_shared<VLAppleSampler>();
    ASSERT_TRUE(sampler->loadWav("tone"));
    VLManager::setOutput(sampler);
    const auto path = resources / "played.wav";
    {
        // The writer lives only in this block, so it is gone before the same path is opened for
        // reading.
        auto file = AVAudioFile::forWriting(path, audioSettings(VLSettings::audioFormat()));
        ASSERT_TRUE(file);
        auto rendered = VLManager::renderToFile(**file, 4096, 1.0, [&] { EXPECT_TRUE(sampler->play(76, 100, 0)); });
        ASSERT_TRUE(rendered) << rendered.error();
    }
    auto reread = AVAudioFile::forReading(path);
    ASSERT_TRUE(reread);
    // The capacity of 44100 frames limits the read, so a full buffer shows that the file holds at
    // least one second.
    auto buffer = AVAudioPCMBuffer::create((*reread)->processingFormat(), 44100);
    ASSERT_TRUE((*reread)->readIntoBuffer(*buffer));
    ASSERT_EQ(buffer->frameLength(), 44100u);
    const float* left = buffer->floatChannelData()[0];
    // E5, seven semitones above the A of the sample.
    EXPECT_NEAR(testkit::estimateFrequency(left, 44100, 44100), 440 * std::exp2(7.0 / 12), 0.5);
    // A pitch estimate says nothing about loudness, so the peak is checked separately.
    EXPECT_GT(testkit::peak(left, 44100), 0.1f);
}

} // namespace
