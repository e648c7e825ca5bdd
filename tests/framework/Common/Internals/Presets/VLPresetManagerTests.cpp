/*
 * Builds sampler presets from file paths or zones and checks the zones, file references and
 * one-shot flag found in them. The manager's accessors return pointers into the preset they are
 * given, so the tests both read and modify presets through them. Edits to one preset must never
 * show up in another.
 */
#include "framework/Common/Internals/Presets/VLPresetManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Flattens the references to "key=path" strings in a sorted set, so the comparisons do not depend
// on the order of the entries.
std::set<std::string> referenced(PropertyListDictionary& preset) {
    std::set<std::string> found;
    for (const auto& [key, value] : *VLPresetManager::fileReferences(preset)) found.insert(key + "=" + *value.string());
    return found;
}

TEST(VLPresetManager, FilePathsBecomeOneZonePerKeyWithNumberedReferences) {
    for (const bool oneShot : {true, false}) {
        SCOPED_TRACE(oneShot);
        auto preset = VLPresetManager::presetWithFilePaths({"a.wav", "b.wav"}, oneShot);
        EXPECT_EQ(referenced(preset), (std::set<std::string>{"Sample:268435457=a.wav", "Sample:268435458=b.wav"}));
        const auto& zones = *VLPresetManager::zones(preset);
        ASSERT_EQ(zones.size(), 2u);
        // The position of a path in the list becomes its key: a.wav answers only to key 0 and
        // b.wav only to key 1. The zone ID stays 1 for both.
        for (std::int64_t key = 0; key < 2; ++key) {
            const auto& zone = *zones[static_cast<std::size_t>(key)].dictionary();
            EXPECT_EQ(*zone.at("root key").integer(), key);
            EXPECT_EQ(*zone.at("min key").integer(), key);
            EXPECT_EQ(*zone.at("max key").integer(), key);
            EXPECT_EQ(*zone.at("ID").integer(), 1);
            EXPECT_FALSE(*zone.at("loop enabled").boolean());
            EXPECT_FALSE(*zone.at("pitch tracking").boolean());
            EXPECT_TRUE(*zone.at("enabled").boolean());
        }
        EXPECT_EQ(VLPresetManager::oneShot(preset), oneShot);
        EXPECT_EQ(*preset.at("voice count").integer(), 64);
        EXPECT_EQ(VLPresetManager::layers(preset)->at(0).dictionary()->at("Connections").array()->size(), 9u);
    }
}

TEST(VLPresetManager, ARepeatedPathSharesItsNumberAndAnEmptyPathIsSkipped) {
    VLSettings::setEnableLogging(true);
    platform::CapturedLog log;
    // The empty path in the middle is dropped with a log message, while both uses of a.wav keep a
    // zone. Two zones and one reference remain, and both zones carry the same waveform number.
    auto zones = std::vector{VLPresetZone::zoneWithFilePath("a.wav", 0), VLPresetZone::zoneWithFilePath("", 1),
                             VLPresetZone::zoneWithFilePath("a.wav", 2)};
    auto preset = VLPresetManager::presetWithZones(zones, true);
    EXPECT_EQ(referenced(preset), (std::set<std::string>{"Sample:268435457=a.wav"}));
    const auto& list = *VLPresetManager::zones(preset);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dictionary()->at("waveform"), list[1].dictionary()->at("waveform"));
    const auto messages = log.messages();
    EXPECT_TRUE(std::ranges::any_of(messages, [](auto& m) { return m.find("without a file path") != std::string::npos; }));
}

TEST(VLPresetManager, PresetsAreIndependentCopiesOfTheSkeleton) {
    auto first = VLPresetManager::presetWithFilePaths({"a.wav"}, true);
    auto second = VLPresetManager::presetWithFilePaths({"a.wav"}, true);
    // Were the zone array shared between presets, the second one would now hold two zones.
    VLPresetManager::zones(first)->emplace_back(VLPresetZone("c.wav", 5).asDictionary());
    EXPECT_EQ(VLPresetManager::zones(second)->size(), 1u);
    auto skeleton = VLPresetManager::mutableSkeleton();
    EXPECT_TRUE(VLPresetManager::zones(skeleton)->empty());
    EXPECT_EQ(*skeleton.at("name").string(), "Skeleton");
    // Trigger mode 10 has to read as not one-shot, even though the key is present.
    VLPresetManager::layers(skeleton)->at(0).mutableDictionary()->insert_or_assign("trigger mode", std::int64_t{10});
    EXPECT_FALSE(VLPresetManager::oneShot(skeleton));
}

} // namespace
