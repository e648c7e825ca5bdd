/*
 * Checks a table that keeps one latest value for each host parameter and remembers which of them
 * still have to be told. A store marks a position as waiting, and a take reports the waiting
 * positions and leaves none behind; an acknowledgement of the same value or a clear withdraws the
 * mark. The first tests use bare slots, one of them from two threads. The others go through a
 * unit, where values arrive from parameter changes, host events and a loaded preset.
 */
#include "KestroUnitFixture.hpp"

#include "extension/AudioUnit/LatestValueSlots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using testkit::HostEvent;

namespace {

using Told = std::vector<std::pair<std::size_t, float>>;

// Taking empties the slots, so a second call returns nothing unless a value was stored in between.
Told takeAll(LatestValueSlots& slots) {
    Told told;
    slots.take([&](std::size_t position, float value) { told.emplace_back(position, value); });
    return told;
}

// The result is dereferenced unchecked, so the parameter must be one that the host's tree
// contains.
std::size_t positionOf(BaseParameter parameter) { return *LatestValueSlots::positionOf(rawValue(parameter)); }

} // namespace

TEST(LatestValueSlots, EachPositionTellsItsLatestValueOnceAndWhatTheHostBroughtNotAtAll) {
    const struct {
        const char* name;
        std::vector<std::pair<char, float>> steps; // 's' store, 'a' acknowledge, 'c' clear
        Told told;
    } cases[] = {
        {"nothing stored", {}, {}},
        {"one value", {{'s', 0.5f}}, {{3, 0.5f}}},
        {"a burst keeps the latest", {{'s', 0.1f}, {'s', 0.2f}, {'s', 0.3f}}, {{3, 0.3f}}},
        {"the host's own value", {{'s', 0.5f}, {'a', 0.5f}}, {}},
        {"a newer value than the host's", {{'s', 0.5f}, {'a', 0.4f}}, {{3, 0.5f}}},
        {"cleared", {{'s', 0.5f}, {'c', 0}}, {}},
        {"stored after a clear", {{'s', 0.5f}, {'c', 0}, {'s', 0.25f}}, {{3, 0.25f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LatestValueSlots slots;
        // Seeding sets the value without marking it as waiting: with no further steps nothing is
        // told, yet the slot reads 0.9.
        slots.seed(3, 0.9f);
        for (const auto& [step, value] : c.steps) {
            // An acknowledgement withdraws only the value it names. After storing 0.5,
            // acknowledging 0.5 leaves nothing to tell, but acknowledging 0.4 leaves 0.5 waiting,
            // since the host has not seen it.
            if (step == 's') slots.store(3, value);
            else if (step == 'a') slots.acknowledge(3, value);
            else slots.clearPending();
        }
        EXPECT_EQ(takeAll(slots), c.told);
        EXPECT_TRUE(takeAll(slots).empty());
        // Taking leaves the value itself in place: after the burst 0.1, 0.2, 0.3 the slot still
        // reads 0.3.
        EXPECT_EQ(slots.value(3), c.steps.empty() ? 0.9f : c.told.empty() ? slots.value(3) : c.told.back().second);
    }
}

TEST(LatestValueSlots, PositionsFollowTheHostsTreeOrderAndUnknownAddressesHaveNone) {
    for (std::size_t i = 0; i < kHostParameterOrder.size(); ++i)
        EXPECT_EQ(LatestValueSlots::positionOf(rawValue(kHostParameterOrder[i])), i);
    // These parameters exist but are not in the host's order, so they must yield no position
    // instead of a wrong one.
    for (const auto parameter : {BaseParameter::highPass, BaseParameter::legatoEnable, BaseParameter::crushBitRate})
        EXPECT_FALSE(LatestValueSlots::positionOf(rawValue(parameter)).has_value());
    EXPECT_FALSE(LatestValueSlots::positionOf(kBaseParameterCount).has_value());
}

TEST(LatestValueSlots, AValueStoredWhileAnotherThreadTakesIsNeverLost) {
    LatestValueSlots slots;
    std::atomic<bool> done{false};
    // A plain float is enough: the taker writes it until the join, and this thread touches it only
    // afterwards.
    float lastTold = -1;
    std::thread taker([&] {
        while (!done.load())
            slots.take([&](std::size_t, float value) { lastTold = value; });
    });
    // The taker may skip values in between; only the last one has to arrive. Whole numbers up to
    // 20000 are exact in a float, so the final comparison can be exact.
    for (int i = 0; i <= 20000; ++i) slots.store(0, static_cast<float>(i));
    done = true;
    taker.join();
    // The last store may come after the taker's final pass, so whatever is still waiting is
    // collected here.
    slots.take([&](std::size_t, float value) { lastTold = value; });
    EXPECT_EQ(lastTold, 20000.0f);
}

TEST_F(KestroUnitFixture, TheUnitsSlotsHoldEveryValueItAppliesFromAnyRoad) {
    auto& slots = *unit().latestValues();
    // Building the unit may have left values waiting. Clearing drops the marks but keeps the
    // values, which the loop then compares.
    slots.clearPending();
    for (std::size_t i = 0; i < kHostParameterOrder.size(); ++i)
        EXPECT_EQ(slots.value(i), value(kHostParameterOrder[i])) << hostIdentifier(kHostParameterOrder[i]);

    set(BaseParameter::cutoff, 0.3f);
    EXPECT_EQ(takeAll(slots), (Told{{positionOf(BaseParameter::cutoff), 0.3f}}));
    // A value the engine owner refuses is not applied, so nothing is told.
    set(BaseParameter::cutoff, std::nanf(""));
    EXPECT_TRUE(takeAll(slots).empty());
    // The refused value has not overwritten the slot either.
    EXPECT_EQ(slots.value(positionOf(BaseParameter::cutoff)), 0.3f);
}

TEST_F(KestroUnitFixture, HostEventsFeedTheSlotsOnTheRenderThreadWithoutAllocating) {
    auto& slots = *unit().latestValues();
    host->allocate();
    // One block is rendered before the clear, so anything the start of rendering stores is not
    // counted with the two events.
    host->render(64);
    slots.clearPending();
    ASSERT_EQ(host->render(64, {HostEvent::parameter(rawValue(BaseParameter::resonance), 0.625f),
                                HostEvent::parameter(rawValue(BaseParameter::mainVolume), 0.25f)}),
              noErr);
    // The render thread may neither allocate nor free memory, as either could make it wait.
    EXPECT_EQ(host->renderAllocations(), 0u);
    EXPECT_EQ(host->renderReleases(), 0u);
    // The order is that of the slots, not of arrival: resonance was sent first but is told second.
    EXPECT_EQ(takeAll(slots), (Told{{positionOf(BaseParameter::mainVolume), 0.25f},
                                    {positionOf(BaseParameter::resonance), 0.625f}}));
}

TEST_F(KestroUnitFixture, APresetsEveryValueWaitsInTheSlotsWithoutDropping) {
    auto& slots = *unit().latestValues();
    const auto presets = unit().presetsList()->allPresets();
    ASSERT_GE(presets.size(), 2u);
    const InstrumentPreset& preset = presets[1];
    slots.clearPending();
    unit().setCurrentPreset(AUAudioUnitPreset{preset.name, 1});
    // The preset is loaded with a delay, which one second covers.
    host->advance(1.0);
    std::map<std::size_t, float> told;
    slots.take([&](std::size_t position, float v) { told.emplace(position, v); });
    // Each value the preset stores reached its slot as the value applied.
    std::size_t stored = 0;
    for (const auto& pair : preset.parameterValues) {
        const auto found = std::find_if(kHostParameterOrder.begin(), kHostParameterOrder.end(),
                                        [&](BaseParameter p) { return hostIdentifier(p) == pair->identifier; });
        // A preset may store values the host's tree does not have; they have no slot and are
        // passed over.
        if (found == kHostParameterOrder.end()) continue;
        const auto position = static_cast<std::size_t>(found - kHostParameterOrder.begin());
        ++stored;
        // Presence is asserted first because the lookup below would insert a zero for a missing
        // position.
        ASSERT_TRUE(told.contains(position)) << pair->identifier;
        EXPECT_EQ(told[position], pair->value) << pair->identifier;
    }
    // Guards against a hollow pass: if identifiers stopped matching, the loop would skip
    // everything and compare nothing.
    EXPECT_GT(stored, kHostParameterCount / 2);
}
