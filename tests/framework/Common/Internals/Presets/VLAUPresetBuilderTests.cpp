/*
 * Builds preset files from sound dictionaries, parses them back as property lists and inspects the
 * resulting layers, zones and file references. The fixture switches logging on, since the error
 * test reads captured messages, and gives each test a temporary directory that is removed
 * afterwards. The write helper produces and rereads a file, and the static accessors then walk
 * down from the instrument to its layers and their zones. Further tests cover escaping, input
 * without a usable sound, and input that must leave no file behind.
 */
#include "framework/Common/Internals/Presets/VLAUPresetBuilder.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"
#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class VLAUPresetBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        VLSettings::setEnableLogging(true);
        dir = fs::temp_directory_path() / ("aupreset-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Uses EXPECT_TRUE because the fatal ASSERT macros can only be used in functions returning
    // void. On a failed read the test is marked as failed and the caller gets an empty dictionary,
    // on which the accessors below cannot find their keys.
    PropertyListDictionary write(const std::vector<PropertyListDictionary>& sounds, const std::string& name = "Kit") {
        const auto path = (dir / "out.aupreset").string();
        VLAUPresetBuilder::createAUPreset(sounds, path, name, 0.01, 0.5);
        auto read = PropertyListSerialization::readXML(path);
        EXPECT_TRUE(read) << (read ? "" : read.error().description());
        return read && read->dictionary() ? *read->dictionary() : PropertyListDictionary{};
    }
    // Returns a reference into the given preset, so the preset has to outlive the result; keep it
    // in a named variable instead of passing a temporary.
    static const PropertyListArray& layers(const PropertyListDictionary& preset) {
        return *preset.at("Instrument").dictionary()->at("Layers").array();
    }
    static const PropertyListDictionary& layer(const PropertyListDictionary& preset, std::size_t i) {
        return *layers(preset)[i].dictionary();
    }
    // Looks only at the first zone of a layer, which suits presets where each sound has a layer of
    // its own.
    static const PropertyListDictionary& zone(const PropertyListDictionary& preset, std::size_t i) {
        return *layer(preset, i).at("Zones").array()->at(0).dictionary();
    }
    static std::int64_t integer(const PropertyListDictionary& d, const char* key) { return *d.at(key).integer(); }

    fs::path dir;
};

TEST_F(VLAUPresetBuilderTest, SoundsBecomeLayersWithNumberedFileReferences) {
    auto a = VLAUPresetBuilder::generateDictionary(60, "a.wav", 48, 72);
    auto b = VLAUPresetBuilder::generateDictionary(62, "b.wav", 62, 62);
    auto again = VLAUPresetBuilder::generateDictionary(64, "a.wav", 64, 64);
    // Has an end note of 72 but no start note; the expected zone spans 60 to 60, so the end note
    // alone does not widen it.
    PropertyListDictionary onlyRoot{{"rootnote", 60}, {"endnote", 72}, {"filename", "c.wav"}, {"triggerMode", "loop"}};
    // Root note 300 lies outside the MIDI range of 0 to 127. The sound loses its layer, yet its
    // file still receives a reference number.
    PropertyListDictionary outOfRange{{"rootnote", 300}, {"filename", "d.wav"}, {"triggerMode", "hold"}};
    const auto preset = write({a, b, again, onlyRoot, outOfRange});

    const auto& refs = *preset.at("file-references").dictionary();
    // Numbers count distinct file names in order of first use: five sounds share four entries
    // because a.wav appears twice.
    EXPECT_EQ(refs, (PropertyListDictionary{{"Sample:268435457", "a.wav"}, {"Sample:268435458", "b.wav"},
                                            {"Sample:268435459", "c.wav"}, {"Sample:268435460", "d.wav"}}));
    ASSERT_EQ(layers(preset).size(), 4u) << "the out-of-range sound has no layer";
    struct Case {
        std::size_t layer;
        std::int64_t id, zoneId, root, min, max, waveform;
        bool loop, oneShot;
    };
    // Layer IDs start at 1 and zone IDs at 0. The third row points at waveform 268435457 again,
    // the number a.wav received from the first sound.
    const Case cases[] = {
        {0, 1, 0, 60, 48, 72, 268435457, false, true},
        {1, 2, 1, 62, 62, 62, 268435458, false, true},
        {2, 3, 2, 64, 64, 64, 268435457, false, true},
        {3, 4, 3, 60, 60, 60, 268435459, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        const auto& l = layer(preset, c.layer);
        const auto& z = zone(preset, c.layer);
        EXPECT_EQ(integer(l, "ID"), c.id);
        EXPECT_EQ(integer(z, "ID"), c.zoneId);
        EXPECT_EQ(integer(z, "root key"), c.root);
        EXPECT_EQ(integer(z, "min key"), c.min);
        EXPECT_EQ(integer(z, "max key"), c.max);
        EXPECT_EQ(integer(z, "waveform"), c.waveform);
        EXPECT_EQ(*z.at("loop enabled").boolean(), c.loop);
        // The mere presence of the key marks a one-shot layer, so the looping sound must have no
        // such entry at all.
        EXPECT_EQ(l.contains("trigger mode"), c.oneShot);
        EXPECT_EQ(integer(l, "voice count"), 1);
        const auto& connections = *l.at("Connections").array();
        ASSERT_EQ(connections.size(), 3u);
        // The first connection's destination moves by 256 per layer ID: layer 1 gives 816840960
        // and layer 4 gives 816841728. Changing how IDs are assigned therefore changes the
        // connections too.
        EXPECT_EQ(integer(*connections[0].dictionary(), "destination"), 816840704 + 256 * c.id);
    }
    // The attack time 0.01 and release time 0.5 passed by the write helper end up in stages 1 and
    // 5.
    const auto& stages = *layer(preset, 0).at("Envelopes").array()->at(0).dictionary()->at("Stages").array();
    EXPECT_EQ(*stages[1].dictionary()->at("time").real(), 0.01);
    EXPECT_EQ(*stages[4].dictionary()->at("level").real(), 1.0);
    EXPECT_EQ(*stages[5].dictionary()->at("time").real(), 0.5);
    EXPECT_EQ(*stages[6].dictionary()->at("time").real(), 0.004999999888241291);
    EXPECT_EQ(integer(preset, "subtype"), 1935764848);
    EXPECT_EQ(preset.at("data").data()->size(), 44u);
}

TEST_F(VLAUPresetBuilderTest, NamesAreEscapedAndPythonsPlistlibReadsTheSameKeysAndValues) {
    // The file name contains ampersand, angle brackets, double quotes and apostrophes, the five
    // characters with predefined XML entities.
    const auto path = (dir / "escaped.aupreset").string();
    VLAUPresetBuilder::createAUPreset({VLAUPresetBuilder::generateDictionary(60, "R&B <\"take\" 'one'>.wav", 60, 60)},
                                      path, "Drums & <Bass>", 0.01, 0.5);
    auto ours = PropertyListSerialization::readXML(path);
    ASSERT_TRUE(ours) << ours.error().description();
    EXPECT_EQ(*ours->dictionary()->at("name").string(), "Drums & <Bass>");
    // plistlib reads the file and writes it again; both readings must agree.
    const auto again = (dir / "again.plist").string();
    const std::string out = testkit::commandOutput(
        "/usr/bin/python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
        "plistlib.dump(d, open(sys.argv[2],'wb')); print(d['name'])\" '" + path + "' '" + again + "'");
    EXPECT_EQ(out, "Drums & <Bass>\n");
    auto theirs = PropertyListSerialization::readXML(again);
    ASSERT_TRUE(theirs) << theirs.error().description();
    // Compares the complete property lists, so a key or value that Python reads differently shows
    // up even if the name matches.
    EXPECT_EQ(*theirs, *ours);
}

TEST_F(VLAUPresetBuilderTest, WithNoUsableSoundTheZonesArrayIsEmpty) {
    // The only sound is out of range, yet the preset keeps one layer with an empty zone array.
    // That layer has 8 connections, where a layer made for a sound has 3.
    const auto preset = write({PropertyListDictionary{{"rootnote", 300}, {"filename", "x.wav"}}});
    ASSERT_EQ(layers(preset).size(), 1u);
    EXPECT_TRUE(layer(preset, 0).at("Zones").array()->empty());
    EXPECT_EQ(layer(preset, 0).at("Connections").array()->size(), 8u);
    EXPECT_EQ(*layer(preset, 0).at("Filters").dictionary()->at("cutoff").real(), 20000.0);
}

TEST_F(VLAUPresetBuilderTest, BadInputLogsAnErrorAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<PropertyListDictionary> sounds;
        std::optional<double> release;
        const char* message;
    };
    // The last case puts a valid sound before one whose file name is a number: a single bad entry
    // stops the whole file, not just its own layer.
    const Case cases[] = {
        {"no release", {VLAUPresetBuilder::generateDictionary(60, "a.wav", 60, 60)}, std::nullopt,
         "an attack and a release time are needed"},
        {"no filename", {PropertyListDictionary{{"rootnote", 60}}}, 0.5, "No filename provided in PresetBuilder"},
        {"a filename that is not text",
         {VLAUPresetBuilder::generateDictionary(60, "a.wav", 60, 60), PropertyListDictionary{{"filename", 5}}}, 0.5,
         "Unable to load new sound in PresetBuilder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps a message logged by an earlier case from satisfying a later
        // one.
        platform::CapturedLog log;
        const auto path = dir / "none.aupreset";
        VLAUPresetBuilder::createAUPreset(c.sounds, path.string(), "Kit", 0.01, c.release);
        EXPECT_FALSE(fs::exists(path));
        const auto messages = log.messages();
        EXPECT_TRUE(std::ranges::any_of(messages, [&](auto& m) { return m.find(c.message) != std::string::npos; }));
    }
    platform::CapturedLog log;
    // The folder "no" is never created, so the write itself has to fail; the error is expected in
    // the log, not as an exception.
    VLAUPresetBuilder::createAUPreset({}, (dir / "no" / "dir.aupreset").string(), "Kit", 0.01, 0.5);
    const auto messages = log.messages();
    EXPECT_TRUE(std::ranges::any_of(messages, [](auto& m) { return m.find("Could not write to ") != std::string::npos; }));
}

TEST(SampleTriggerMode, RawValuesRoundTrip) {
    for (auto mode : {SampleTriggerMode::Hold, SampleTriggerMode::Trigger, SampleTriggerMode::Loop,
                      SampleTriggerMode::Repeat})
        EXPECT_EQ(sampleTriggerModeFromRawValue(rawValue(mode)), mode);
    // Matching is case sensitive: the spelling used in sound dictionaries is "loop", and "Loop"
    // yields no mode.
    EXPECT_FALSE(sampleTriggerModeFromRawValue("Loop"));
}

} // namespace
