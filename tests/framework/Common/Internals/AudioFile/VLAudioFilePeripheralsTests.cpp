/*
 * Checks the samplers and the player that VLAudioFilePeripherals makes from an open audio file.
 * The fixture writes one tone file and opens it before each test, and the tests then look at the
 * objects made, their MIDI endpoints and the number of error lines logged. The samplers hold the
 * very file object they were given, while the player opens its own.
 */
#include "framework/Common/Internals/AudioFile/VLAudioFilePeripherals.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/ManagerFixture.hpp"
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLMIDISampler.hpp"
#include "platform/coremidi/MIDIServices.hpp"
#include "support/GeneratedSamples.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class AudioFilePeripherals : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("peripherals-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(testkit::writeSample(folder / "tone.wav", {.frequency = 440, .frames = 4410, .loop = {}}));
        auto opened = VLAudioFile::forReading(folder / "tone.wav");
        ASSERT_TRUE(opened);
        file = *opened;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ManagerFixture::TearDown();
    }
    // Counts the entries instead of looking for one, so that a test can ask for exactly none or
    // exactly one. Entries of other types with the same text are not counted.
    static std::size_t errorsWith(const platform::CapturedLog& log, const std::string& text) {
        std::size_t n = 0;
        for (const auto& e : log.entries())
            n += e.type == OSLogType::error && e.message.find(text) != std::string::npos;
        return n;
    }

    std::filesystem::path folder;
    std::shared_ptr<VLAudioFile> file;
};

} // namespace

TEST_F(AudioFilePeripherals, EveryReadBuildsANewSamplerLoadedWithTheFile) {
    platform::CapturedLog log;
    auto first = VLAudioFilePeripherals::sampler(file);
    auto second = VLAudioFilePeripherals::sampler(file);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Shared pointers compare by address, so this requires the same file object and not one
    // reopened from the path.
    EXPECT_EQ(first->audioFiles(), std::vector<std::shared_ptr<VLAudioFile>>{file});
    EXPECT_EQ(errorsWith(log, "Cannot create sampler: "), 0u);

    auto midiFirst = VLAudioFilePeripherals::midiSampler(file);
    auto midiSecond = VLAudioFilePeripherals::midiSampler(file);
    ASSERT_TRUE(midiFirst && midiSecond);
    for (const auto& made : {midiFirst, midiSecond}) {
        ASSERT_NE(made->midiIn(), 0u);
        std::int32_t isPrivate = 0;
        // The property is set to 0 beforehand, so a lookup that fails cannot pass the check for 1.
        EXPECT_EQ(MIDIObjectGetIntegerProperty(made->midiIn(), kMIDIPropertyPrivate, &isPrivate), noErr);
        EXPECT_EQ(isPrivate, 1);
        std::string name;
        MIDIObjectGetStringProperty(made->midiIn(), kMIDIPropertyName, &name);
        EXPECT_EQ(name, "MIDI Sampler");
        EXPECT_EQ(made->audioFiles(), std::vector<std::shared_ptr<VLAudioFile>>{file});
    }
    EXPECT_NE(midiFirst->midiIn(), midiSecond->midiIn());
    // Both endpoints are destroyed explicitly so that neither stays registered for later tests.
    midiFirst->destroyEndpoint();
    midiSecond->destroyEndpoint();
}

TEST_F(AudioFilePeripherals, AFileTheSamplerRejectsStillGivesASamplerAndOneErrorLine) {
    std::filesystem::remove(folder / "tone.wav"); // open, but no longer on disk
    for (const bool midi : {false, true}) {
        // A new capture for each pass, so the one expected error line belongs to that sampler
        // alone.
        platform::CapturedLog log;
        std::shared_ptr<VLAppleSampler> made;
        if (midi) made = VLAudioFilePeripherals::midiSampler(file);
        else made = VLAudioFilePeripherals::sampler(file);
        EXPECT_TRUE(made) << midi;
        EXPECT_EQ(errorsWith(log, "Cannot create sampler: "), 1u) << midi;
        if (midi) {
            // The cast holds because in this branch the object came from midiSampler(). The plain
            // sampler of the other pass has no endpoint to destroy.
            std::static_pointer_cast<VLMIDISampler>(made)->destroyEndpoint();
        }
    }
}

TEST_F(AudioFilePeripherals, ThePlayerReopensTheFile) {
    auto player = VLAudioFilePeripherals::player(file);
    ASSERT_TRUE(player && player->audioFile());
    // A different object with the same location, so the player does not share the caller's open
    // file.
    EXPECT_NE(player->audioFile(), file);
    EXPECT_EQ(player->audioFile()->url(), file->url());
}
