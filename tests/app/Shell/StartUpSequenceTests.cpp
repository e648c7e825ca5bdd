/*
 * Checks how the program starts: which preset it restores, when it makes its engine owner and
 * starts the engine, and what the first appearance adds. The preset choice is tested as a plain
 * function over lists, while the other tests run a real sequence on a virtual clock, so its delays
 * pass as a test advances the time. Loading comes first and provides the owner and the running
 * engine; the first appearance then writes missing settings and restores a preset into that owner.
 */
#include "app/Shell/StartUpSequence.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/presets/SettingsStore.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "support/NodeGraph.hpp"

#include "../Audio/GeneratedAssets.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

InstrumentPreset presetNamed(std::string name, std::string uid, std::int64_t position) {
    InstrumentPreset preset(std::move(name));
    preset.uid = std::move(uid);
    preset.position = position;
    return preset;
}

TEST(StartUpSequencePresets, TheSavedUidWinsThenTheFirstPresetAtPosition0) {
    // The duplicates make list order matter. "U3" belongs to C and D and gives C; "U9" belongs to
    // none, so the choice falls to position 0, where B comes before C.
    const std::vector<InstrumentPreset> presets{presetNamed("A", "U1", 3), presetNamed("B", "U2", 0),
                                                presetNamed("C", "U3", 0), presetNamed("D", "U3", 1)};
    const struct {
        const char* name;
        std::vector<InstrumentPreset> presets;
        std::string uid;
        std::optional<std::string> restored;
    } cases[] = {
        {"saved uid present", presets, "U1", "A"},
        {"first of two with the saved uid", presets, "U3", "C"},
        {"saved uid gone", presets, "U9", "B"},
        {"no saved uid", presets, "", "B"},
        {"none at position 0", {presetNamed("A", "U1", 3)}, "U9", std::nullopt},
        {"no presets", {}, "U1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto restored = StartUpSequence::presetToRestore(c.presets, c.uid);
        // Names are compared because C and D share a uid, which could not show which of them was
        // chosen.
        EXPECT_EQ(restored ? std::optional<std::string>(restored->name) : std::nullopt, c.restored);
    }
}

class StartUpSequenceRun : public testkit::NodeGraph {
protected:
    // The clock is in place before the sequence is created, and the hook before any test loads the
    // view. The hook keeps plain pointers, used to compare identity and count calls, so it does
    // not prolong an owner's life.
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        store.emplace();
        presets = PresetsManager::create({});
        sequence = StartUpSequence::create(presets, *store);
        sequence->delayedSetUp = [this](Conductor& conductor) { delayedFor.push_back(&conductor); };
    }
    // The sequence is released while the clock it was scheduled on still exists, and the node
    // graph, set up first, is taken down last.
    void TearDown() override {
        sequence.reset();
        clock.reset();
        NodeGraph::TearDown();
    }

    GeneratedAssets assets;
    std::optional<VirtualClock> clock;
    std::optional<SettingsStore> store;
    std::shared_ptr<PresetsManager> presets;
    std::shared_ptr<StartUpSequence> sequence;
    std::vector<Conductor*> delayedFor;
};

TEST_F(StartUpSequenceRun, LoadingMakesTheOwnerStartsTheEngineAndSetsUpTwoSecondsLater) {
    ASSERT_TRUE(sequence->loadView());
    const auto conductor = sequence->conductor();
    ASSERT_TRUE(conductor);
    EXPECT_EQ(conductor->deliverable, Deliverable::standalone);
    EXPECT_TRUE(VLManager::engine()->isRunning());
    EXPECT_EQ(VLManager::output(), conductor->instrument->lastNode());
    EXPECT_TRUE(VLSettings::playbackWhileMuted());

    // The two steps straddle the due time: with a delay of 2 seconds they stop at 1.99 and 2.01.
    clock->advance(StartUpSequence::kDelayedSetUpSeconds - 0.01);
    EXPECT_TRUE(delayedFor.empty());
    clock->advance(0.02);
    EXPECT_EQ(delayedFor, std::vector<Conductor*>{conductor.get()});
    // Twice the delay again would reveal a timer that repeats.
    clock->advance(StartUpSequence::kDelayedSetUpSeconds * 2);
    EXPECT_EQ(delayedFor.size(), 1u);
}

// The engine already runs on the owner's output before loading, so the load meets both an existing
// owner and a started engine.
TEST_F(StartUpSequenceRun, AHandedOverOwnerIsKeptAndARunningEngineIsRestarted) {
    auto owner = Conductor::create(Deliverable::standalone);
    sequence->setConductor(owner);
    VLManager::setOutput(owner->instrument->lastNode());
    ASSERT_TRUE(VLManager::start());
    ASSERT_TRUE(sequence->loadView());
    EXPECT_EQ(sequence->conductor(), owner);
    EXPECT_TRUE(VLManager::engine()->isRunning());
}

TEST_F(StartUpSequenceRun, TheFirstAppearanceWritesMissingSettingsAndRestoresTheSavedPresetOnce) {
    const auto all = presets->allPresets();
    if (all.size() < 2) GTEST_SKIP() << "the factory banks were not generated";
    ASSERT_FALSE(store->fileExists());
    // The uid has to be stored before the first appearance, which looks it up. Using the second
    // preset tells a restore by uid from one that merely takes the head of the list.
    store->appSettings()->currentPresetUID = all[1].uid;
    ASSERT_TRUE(sequence->loadView());
    sequence->prepareFirstAppearance();
    EXPECT_TRUE(sequence->isLoaded());
    EXPECT_TRUE(store->fileExists()) << "the defaults are written when there is no file";
    // The preset is applied after a delay, so the clock must pass it before the owner shows the
    // preset.
    clock->advance(Conductor::kPresetApplyDelaySeconds + 0.01);
    const auto conductor = sequence->conductor();
    ASSERT_TRUE(conductor->currentPreset);
    EXPECT_EQ(conductor->currentPreset->uid, all[1].uid);

    // Later appearances change nothing.
    conductor->currentPreset.reset();
    // With the current preset cleared beforehand, a second restore would show up as a preset that
    // is no longer null.
    sequence->prepareFirstAppearance();
    clock->advance(Conductor::kPresetApplyDelaySeconds + 0.01);
    EXPECT_FALSE(conductor->currentPreset);
}

} // namespace
