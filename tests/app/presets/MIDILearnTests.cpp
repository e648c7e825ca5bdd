/*
 * Checks how a name is made unique, how controller numbers are stored per parameter and applied
 * again, and how a controller list behaves while one thread replaces it and another iterates over
 * it. The first two work from tables and a small parameter set. The last runs a real reader thread
 * against a writer and collects its findings in atomics, which are judged after the join.
 */
#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/MIDICCDefinition.hpp"
#include "app/presets/MIDIControllerList.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace {

std::vector<std::shared_ptr<InstrumentParameter>> someParameters() {
    return {std::make_shared<InstrumentParameter>(BaseParameter::mainVolume, 0.5f),
            std::make_shared<InstrumentParameter>(BaseParameter::cutoff, 0.5f),
            std::make_shared<InstrumentParameter>(BaseParameter::delayEnable, 0.0f)};
}

}  // namespace

// A free name comes back unchanged. A taken one has its trailing number raised until the result is
// free: "Bass 2" with 2 and 3 taken gives "Bass 4". Without a readable number " 1" is appended, so
// "Pad " ends up with two spaces. Splitting off a number also collapses inner spaces, which is why
// "My  Pad 2" becomes "My Pad 2".
TEST(UniqueName, CountsOnFromATrailingNumberOrFromOne) {
    struct Case {
        std::string name;
        std::vector<std::string> among;
        std::string expected;
    };
    // The largest signed 64-bit value. Counting cannot go past it, so such a name gets " 1"
    // appended to the whole text instead.
    const std::string max = "9223372036854775807";
    const Case cases[] = {
        {"Bass", {"Bass"}, "Bass 1"},
        {"Bass 2", {"Bass 2", "Bass 3"}, "Bass 4"},
        {"Bass", {}, "Bass"},
        {"Bass", {"Lead"}, "Bass"},
        {"Pad 0", {"Pad 0"}, "Pad 1"},
        {"Pad -1", {"Pad -1"}, "Pad 0"},
        {"Pad +2", {"Pad +2"}, "Pad 2"},
        {"Pad x2", {"Pad x2"}, "Pad x2 1"},
        {"My  Pad 2", {"My  Pad 2"}, "My Pad 2"},
        {"Pad ", {"Pad "}, "Pad  1"},
        {"Pad 1", {"Pad 1", "Pad 2", "Pad"}, "Pad 3"},
        {"bass", {"Bass"}, "bass"},
        {"Pad " + max, {"Pad " + max}, "Pad " + max + " 1"},
        {"Pad 99999999999999999999", {"Pad 99999999999999999999"}, "Pad 99999999999999999999 1"},
        {"Pad 9223372036854775806", {"Pad 9223372036854775806", "Pad " + max}, "Pad 9223372036854775806 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(uniqueName(c.name, c.among), c.expected) << "\"" << c.name << "\"";
}

TEST(MIDICCDefinition, StoredListsGoBackToTheirParameters) {
    const auto parameters = someParameters();
    parameters[1]->midiControllers = {74};
    // The second identifier matches no parameter and is skipped. The cutoff is not mentioned at
    // all, so it keeps its 74.
    applyMIDICCDefinitions({{"pixtornvolumeControl", {7, 11}}, {"pixtornnoSuchThing", {3}}}, parameters);
    EXPECT_EQ(parameters[0]->midiControllers, (std::vector<std::uint8_t>{7, 11}));
    EXPECT_EQ(parameters[1]->midiControllers, (std::vector<std::uint8_t>{74}));
    EXPECT_TRUE(parameters[2]->midiControllers.empty());

    applyMIDICCDefinitions({}, parameters);
    EXPECT_EQ(parameters[0]->midiControllers, (std::vector<std::uint8_t>{7, 11}));
    // With the same identifier twice, the later entry decides: the list ends up empty, not {1}.
    applyMIDICCDefinitions({{"pixtorncutoff", {1}}, {"pixtorncutoff", {}}}, parameters);
    EXPECT_TRUE(parameters[1]->midiControllers.empty());

    // Parameters without controllers are listed too, in parameter order, so the result has three
    // entries.
    const auto definitions = midiCCDefinitions(parameters);
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[0], (MIDICCDefinition{"pixtornvolumeControl", {7, 11}}));
    EXPECT_EQ(definitions[2], (MIDICCDefinition{"pixtorndelayEnable", {}}));
}

TEST(MIDICCDefinition, ReaderNeedsTextAndWholeNumbersUpTo255) {
    struct Case {
        const char* json;
        bool reads;
    };
    const Case cases[] = {
        {R"({"identifier":"pixtorncutoff","ccs":[1,255]})", true}, {R"({"identifier":"pixtorncutoff","ccs":[]})", true},
        {R"({"identifier":"pixtorncutoff","ccs":[256]})", false},  {R"({"identifier":"pixtorncutoff","ccs":[-1]})", false},
        {R"({"identifier":"pixtorncutoff","ccs":[1.5]})", false},  {R"({"identifier":"pixtorncutoff"})", false},
        {R"({"ccs":[1]})", false},                                {R"({"identifier":3,"ccs":[1]})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MIDICCDefinition::fromJSONObject(nlohmann::json::parse(c.json)).has_value(), c.reads) << c.json;
    platform::JSONWriter writer;
    MIDICCDefinition{"pixtorncutoff", {1, 2}}.write(writer);
    EXPECT_EQ(writer.text(), R"({"identifier":"pixtorncutoff","ccs":[1,2]})");
}

// The writer stores four equal numbers each time, so a reader that meets two different numbers, or
// a count other than four, has seen a mix of two lists.
TEST(MIDIControllerList, ReadersSeeWholeSnapshotsWithoutAllocating) {
    MIDIControllerList list;
    list = {5, 5, 5, 5};
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> torn{0}, reads{0}, allocations{0};
    std::thread reader([&] {
        const testkit::RenderAllocationWatch watch;
        platform::RenderThreadScope render;
        while (!stop.load()) {
            // No byte can be -1, so it marks that the first element has not been read yet.
            int first = -1;
            std::size_t count = 0;
            for (const std::uint8_t number : list) {
                if (first < 0) first = number;
                if (number != first) torn.fetch_add(1);
                ++count;
            }
            if (count != 4) torn.fetch_add(1);
            (void)list.contains(9);
            reads.fetch_add(1);
        }
        allocations = watch.allocations() + watch.releases();
    });
    // Runs at least 200 rounds, and longer until the reader has finished 100 passes, so a thread
    // that starts late still overlaps with writes.
    for (int round = 0; round < 200 || reads.load() < 100; ++round) {
        const auto g = static_cast<std::uint8_t>(round % 100);
        list = {g, g, g, g};
    }
    // The reader loops until this flag is set, so it must come before the join.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0u);
    EXPECT_EQ(allocations.load(), 0u);
    list = {7, 11};
    EXPECT_TRUE(list.contains(11));
    EXPECT_FALSE(list.contains(12));
    EXPECT_EQ(list.size(), 2u);
}
