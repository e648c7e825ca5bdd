/*
 * Compares the component list with the plug-ins installed on the machine, using the lv2ls tool as
 * an independent witness. The tests share one manager, whose list is rebuilt by a rescan that
 * follows LV2_PATH in the environment. The rescan test changes that variable and the shared list,
 * then sets the full plug-in folder again.
 */
#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "support/CommandOutput.hpp"
#include "support/LV2Subjects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::set<std::string> lv2lsURIs() {
    std::istringstream lines(testkit::commandOutput("LV2_PATH=" + testkit::debianLV2Directory() + " lv2ls"));
    std::set<std::string> uris;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) uris.insert(line);
    return uris;
}

TEST(AVAudioUnitComponentManager, ListsOnlyPluginsThatLv2lsFindsAndEveryPluginWithAudioOrMIDI) {
    const auto components = testkit::installedComponents().allComponents();
    const auto uris = lv2lsURIs();
    ASSERT_FALSE(uris.empty()) << "lv2ls found nothing";
    for (const auto& c : components) EXPECT_TRUE(uris.contains(c.identifier)) << c.identifier;
    // Every plug-in with audio in and out is listed (lv2ls also lists scopes, metronomes, ...).
    for (const char* uri : {testkit::kLV2AmpURI, testkit::kLV2DelayURI, testkit::kLV2EPianoURI, testkit::kLV2FifthsURI})
        EXPECT_TRUE(testkit::installedComponent(uri).has_value()) << uri;
}

TEST(AVAudioUnitComponentManager, ClassifiesTheSubjectsByTheirPortsAndClass) {
    struct Case {
        const char* uri;
        const char* name;
        const char* typeName;
        const char* type;
    };
    const Case cases[] = {
        {testkit::kLV2AmpURI, "Simple Amplifier", AVAudioUnitTypeEffect, "aufx"},
        {testkit::kLV2DelayURI, "MDA Delay", AVAudioUnitTypeEffect, "aufx"},
        {testkit::kLV2EPianoURI, "MDA ePiano", AVAudioUnitTypeMusicDevice, "aumu"},
        {testkit::kLV2FifthsURI, "Example Fifths", AVAudioUnitTypeMIDIProcessor, "aumi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        auto component = testkit::installedComponent(c.uri);
        ASSERT_TRUE(component);
        EXPECT_EQ(component->name, c.name);
        EXPECT_EQ(component->typeName, c.typeName);
        EXPECT_EQ(component->audioComponentDescription.componentType, platform::fourCharCode(c.type));
        EXPECT_EQ(component->audioComponentDescription.componentFlags & kAudioComponentFlag_CanLoadInProcess,
                  kAudioComponentFlag_CanLoadInProcess);
        EXPECT_NE(component->description().find(c.name), std::string::npos);
    }
}

TEST(AVAudioUnitComponentManager, CodesAreStableAndDistinctPerURI) {
    const auto components = testkit::installedComponents().allComponents();
    std::set<std::pair<std::uint32_t, std::uint32_t>> codes;
    for (const auto& c : components) {
        const auto& d = c.audioComponentDescription;
        // Insert reports false for a pair already in the set, so two plug-ins with the same
        // subtype and manufacturer codes fail here, named by their URI.
        EXPECT_TRUE(codes.insert({d.componentSubType, d.componentManufacturer}).second) << c.identifier;
    }
    // Codes depend on the URI alone, so a new scan (or a new process) gives the same ones.
    auto amp = testkit::installedComponent(testkit::kLV2AmpURI);
    auto delay = testkit::installedComponent(testkit::kLV2DelayURI);
    ASSERT_TRUE(amp && delay);
    // Only the URI and one audio port each way are filled in. The ports matter because the whole
    // description is compared, including the type, which follows from them; the name is not set,
    // so the codes can't depend on it.
    platform::LV2PluginInfo again;
    again.uri = testkit::kLV2AmpURI;
    again.audioInputs = again.audioOutputs = 1;
    EXPECT_EQ(AVAudioUnitComponentManager::descriptionForPlugin(again), amp->audioComponentDescription);
    EXPECT_NE(amp->audioComponentDescription.componentManufacturer,
              delay->audioComponentDescription.componentManufacturer); // lv2plug.in and drobilla.net
}

TEST(AVAudioUnitComponentManager, PredicatesSelectByTypeName) {
    auto& manager = testkit::installedComponents();
    const auto effects = manager.componentsMatchingPredicate("typeName CONTAINS 'Effect'");
    const auto instruments =
        manager.componentsMatchingPredicate(std::string("typeName == '") + AVAudioUnitTypeMusicDevice + "'");
    EXPECT_TRUE(std::ranges::any_of(effects, [](auto& c) { return c.identifier == testkit::kLV2DelayURI; }));
    // none_of and all_of are true for an empty list, so each is paired with an any_of that needs a
    // known plug-in to be found.
    EXPECT_TRUE(std::ranges::none_of(effects, [](auto& c) { return c.typeName == AVAudioUnitTypeMusicDevice; }));
    EXPECT_TRUE(std::ranges::any_of(instruments, [](auto& c) { return c.identifier == testkit::kLV2EPianoURI; }));
    EXPECT_TRUE(std::ranges::all_of(instruments, [](auto& c) { return c.typeName == AVAudioUnitTypeMusicDevice; }));
    // Each of these goes wrong in its own way: a single equals sign, a value without quotes, an
    // unknown key and no text at all. They must give an empty list, not the full one.
    for (const char* malformed : {"typeName = 'Effect'", "typeName CONTAINS Effect", "colour == 'red'", ""})
        EXPECT_TRUE(manager.componentsMatchingPredicate(malformed).empty()) << malformed;
}

TEST(AVAudioUnitComponentManager, ARescanThatFindsAnotherSetPostsRegistrationsChanged) {
    auto& manager = testkit::installedComponents();
    const std::string lv2 = testkit::debianLV2Directory();
    const fs::path only = fs::temp_directory_path() / ("lv2-rescan-" + std::to_string(::getpid()));
    fs::create_directories(only);
    for (const char* bundle : {"core.lv2", "eg-amp.lv2"}) fs::create_symlink(fs::path(lv2) / bundle, only / bundle);

    int posted = 0;
    auto center = NotificationCenter::defaultCenter();
    const auto token =
        center->addObserver(kAudioComponentRegistrationsChangedNotification, [&](const Notification&) { ++posted; });

    manager.rescan(); // the same set
    EXPECT_EQ(posted, 0);
    setenv("LV2_PATH", only.c_str(), 1);
    manager.rescan();
    // The count is read right after the call, so the notification has to arrive before rescan
    // returns.
    EXPECT_EQ(posted, 1);
    const auto reduced = manager.allComponents();
    // Two bundles are linked but only one of them yields a component.
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_EQ(reduced[0].identifier, testkit::kLV2AmpURI);

    // Brings back the full set before the test ends, since the manager is shared with the other
    // tests; going back is a change too, hence the second notification.
    setenv("LV2_PATH", lv2.c_str(), 1);
    manager.rescan();
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(testkit::installedComponent(testkit::kLV2EPianoURI).has_value());
    // The observer writes to a local variable by reference, so it must be gone before the function
    // returns.
    center->removeObserver(token);
    // Removes the links themselves; the bundles they point to stay.
    fs::remove_all(only);
}

} // namespace
