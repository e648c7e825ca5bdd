// The plug-in's state through LV2: save, restore into another instance, the factory presets,
// and state a host hands over that the plug-in must refuse.

#include "app/Audio/DvxInstrument.hpp"
#include "app/Audio/HostParameterOrder.hpp"
#include "StdoutToFile.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/JSONValues.hpp"
#include "support/LV2PluginHost.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <sstream>

namespace {

using testkit::LV2Instance;
using testkit::LV2World;

// The saved live values, each as its bits, and the state's name.
struct SavedSound {
    std::vector<std::pair<std::string, std::uint32_t>> values;
    std::string name;
};

SavedSound savedSound(const LV2Instance::State& state) {
    SavedSound sound;
    const auto json = platform::parseJSON(state.at(lv2identity::kFullStateURI).value.c_str());
    if (!json) return sound;
    const auto& preset = (*json)["appStatePreset"];
    sound.name = preset.value("name", "");
    for (const auto& pair : preset["parameterValues"])
        sound.values.emplace_back(pair["identifier"].get<std::string>(),
                                  std::bit_cast<std::uint32_t>(pair["value"].get<float>()));
    return sound;
}

// The root mean square of the left output over `blocks` blocks of 256 frames.
double playedLevel(LV2Instance& instance, int blocks) {
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b) {
        instance.run(256);
        for (const float s : instance.left(256)) sum += double(s) * s;
    }
    return std::sqrt(sum / (blocks * 256.0));
}

LV2Instance::State fullState(const std::string& text, const char* type = LV2_ATOM__String) {
    return {{lv2identity::kFullStateURI, {type, text + '\0', LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE}}};
}

} // namespace

TEST(LV2State, ASavedStateRestoredIntoAFreshInstanceSavesTheSameValuesBitForBitAndTheSameName) {
    LV2World world;
    LV2Instance first(world);
    ASSERT_NE(first.instance(), nullptr);
    // Values away from the defaults that the tree holds as they are, set through the ports as
    // a host does.
    const std::pair<BaseParameter, float> changes[] = {{BaseParameter::cutoff, 0.3137f},
                                                       {BaseParameter::layer1Sound, 74.0f},
                                                       {BaseParameter::lfo1Dest1Param, 12.0f},
                                                       {BaseParameter::seqStep3Offset, 0.75f}};
    for (const auto& [parameter, value] : changes)
        first.control(*first.portIndex(hostIdentifier(parameter))) = value;
    first.run(256);
    // The layer switches its sound after a short silence.
    const auto sound = *first.portIndex(hostIdentifier(BaseParameter::layer1Sound));
    std::optional<LV2Instance::State> saved;
    ASSERT_TRUE(testkit::waitUntil([&] {
        saved = first.save();
        return saved && savedSound(*saved).values.size() == kHostParameterCount &&
               savedSound(*saved).values[sound].second == std::bit_cast<std::uint32_t>(74.0f);
    }));
    const SavedSound before = savedSound(*saved);
    ASSERT_EQ(before.values.size(), kHostParameterCount);
    for (const auto& [parameter, value] : changes) {
        const auto at = *first.portIndex(hostIdentifier(parameter));
        EXPECT_EQ(before.values[at].second, std::bit_cast<std::uint32_t>(value)) << hostIdentifier(parameter);
    }

    LV2Instance second(world);
    ASSERT_EQ(second.restore(*saved), LV2_STATE_SUCCESS);
    const auto again = second.save();
    ASSERT_TRUE(again);
    const SavedSound after = savedSound(*again);
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(after.name, before.name);
}

TEST(LV2State, TheHostsPortValuesAfterARestoreDoNotOverrideTheRestoredSound) {
    LV2World world;
    LV2Instance first(world);
    const auto cutoff = *first.portIndex(hostIdentifier(BaseParameter::cutoff));
    first.control(cutoff) = 0.25f;
    first.run(64);
    const auto saved = first.save();
    ASSERT_TRUE(saved);

    LV2Instance second(world);
    ASSERT_EQ(second.restore(*saved), LV2_STATE_SUCCESS);
    second.run(64); // the port still holds the default
    EXPECT_EQ(savedSound(*second.save()).values[cutoff].second, std::bit_cast<std::uint32_t>(0.25f));
    // A port the host moves afterwards reaches the sound again.
    second.control(cutoff) = 0.75f;
    second.run(64);
    EXPECT_EQ(savedSound(*second.save()).values[cutoff].second, std::bit_cast<std::uint32_t>(0.75f));
}

// Hosts keep control values in one array or apart, and may connect a port anew between blocks
// (or leave it unconnected): each block reads every port where it is connected now.
TEST(LV2State, EachBlockReadsTheControlPortsWhereverTheHostConnectsThemNow) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    const auto cutoff = *instance.portIndex(hostIdentifier(BaseParameter::cutoff));
    const auto resonance = *instance.portIndex(hostIdentifier(BaseParameter::resonance));
    instance.run(64);
    float apart = 0.0f;
    struct Step {
        const char* name;
        // Where the cutoff port is connected for the block: apart from the array or in it (or nowhere).
        enum { inArray, apart, unconnected } cutoffAt;
        float array, separate, resonance;
        float expectedCutoff;
    };
    const Step steps[] = {
        {"in the array", Step::inArray, 0.3f, 0.0f, 0.2f, 0.3f},
        {"moved apart to another value", Step::apart, 0.3f, 0.6f, 0.2f, 0.6f},
        {"apart and changed", Step::apart, 0.3f, 0.7f, 0.2f, 0.7f},
        {"apart, another port changed", Step::apart, 0.3f, 0.7f, 0.4f, 0.7f},
        {"back in the array", Step::inArray, 0.3f, 0.7f, 0.4f, 0.3f},
        {"unconnected keeps the value", Step::unconnected, 0.9f, 0.7f, 0.5f, 0.3f},
        {"connected again", Step::inArray, 0.9f, 0.7f, 0.5f, 0.9f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        instance.control(cutoff) = step.array;
        instance.control(resonance) = step.resonance;
        apart = step.separate;
        float* connected = step.cutoffAt == Step::inArray ? &instance.control(cutoff)
                           : step.cutoffAt == Step::apart  ? &apart
                                                             : nullptr;
        lilv_instance_connect_port(instance.instance(), cutoff, connected);
        instance.run(64);
        const SavedSound sound = savedSound(*instance.save());
        EXPECT_EQ(sound.values[cutoff].second, std::bit_cast<std::uint32_t>(step.expectedCutoff));
        EXPECT_EQ(sound.values[resonance].second, std::bit_cast<std::uint32_t>(step.resonance));
    }
}

TEST(LV2State, AFactoryPresetAppliedByLilvLoadsThatPresetWithItsPortValues) {
    LV2World world;
    const auto uris = world.presetURIs();
    ASSERT_GE(uris.size(), 2u);
    LV2Instance instance(world);
    // Every preset in turn, and the first once more, so that each follows another: what one
    // preset leaves behind (an LFO that is on, for one) must not show in the next.
    std::vector<std::string> order = uris;
    order.push_back(uris.front());
    for (const std::string& uri : order) {
        LilvNode* node = lilv_new_uri(world.world(), uri.c_str());
        LilvState* preset = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), node);
        lilv_node_free(node);
        ASSERT_NE(preset, nullptr) << uri;
        const std::string name = lilv_state_get_label(preset);
        instance.restoreLilvState(preset);
        instance.run(256);
        // The preset became current (so the state is named after it) and the live values are
        // the ports' values, which lilv set from the preset.
        const SavedSound sound = savedSound(*instance.save());
        EXPECT_EQ(sound.name, name + "*") << uri;
        ASSERT_EQ(sound.values.size(), kHostParameterCount);
        // An LFO that is on moves its destinations in the engine, where the values are read
        // back from; they hold no value to compare.
        std::vector<std::uint32_t> moving;
        const auto port = [&](BaseParameter p) { return *instance.portIndex(hostIdentifier(p)); };
        const std::pair<BaseParameter, std::vector<BaseParameter>> lfos[] = {
            {BaseParameter::lfo1Enable, {BaseParameter::lfo1Dest1Param}},
            {BaseParameter::lfo2Enable, {BaseParameter::lfo2Dest1Param, BaseParameter::lfo2Dest2Param}}};
        for (const auto& [enable, destinations] : lfos) {
            if (instance.control(port(enable)) <= 0) continue;
            for (const BaseParameter destination : destinations) {
                const auto index = static_cast<std::size_t>(instance.control(port(destination)));
                const BaseParameter moved = DvxInstrument::lfoDestinations.at(index);
                if (const auto at = instance.portIndex(hostIdentifier(moved)); at && moved != BaseParameter::empty)
                    moving.push_back(*at);
            }
        }
        // Up to the tree's own quantisation of its step-like parameters.
        for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
            if (std::find(moving.begin(), moving.end(), i) != moving.end()) continue;
            EXPECT_NEAR(std::bit_cast<float>(sound.values[i].second), instance.control(i), 1.0f / 30.0f)
                << name << " " << sound.values[i].first;
        }
        lilv_state_free(preset);
    }
}

TEST(LV2State, StateTheHostHandsOverIsRefusedWithALoggedErrorAndChangesNothing) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    // A known sound first, so that nothing the instance does by itself moves it.
    instance.control(*instance.portIndex(hostIdentifier(BaseParameter::cutoff))) = 0.4f;
    instance.run(64);
    const auto known = instance.save();
    ASSERT_TRUE(known);
    ASSERT_EQ(instance.restore(*known), LV2_STATE_SUCCESS);
    const SavedSound before = savedSound(*instance.save());
    const std::string good = known->at(lv2identity::kFullStateURI).value.c_str();

    const auto withPair = [&](const std::string& identifier, const std::string& value) {
        return "{\"appStatePreset\":{\"name\":\"x\",\"parameterValues\":[{\"identifier\":\"" + identifier +
               "\",\"value\":" + value + "}]}}";
    };
    struct Case {
        const char* name;
        LV2Instance::State state;
        const char* logged;
    };
    const Case cases[] = {
        {"not JSON", fullState("this is not\x01 JSON"), "not JSON"},
        {"truncated", fullState(good.substr(0, good.size() / 2)), "not JSON"},
        {"too deep", fullState(std::string(200, '[') + std::string(200, ']')), "deeper"},
        {"too large", fullState("{\"a\":\"" + std::string(5u << 20, 'x') + "\"}"), "larger"},
        {"not an object", fullState("[1,2,3]"), "not a JSON object"},
        {"not text", fullState("{}", LV2_ATOM__Int), "not text"},
        {"mistyped entry", fullState("{\"appStatePreset\":\"loud\"}"), "\"appStatePreset\" is not a dictionary"},
        {"mistyped pairs", fullState("{\"appStatePreset\":{\"parameterValues\":7}}"), "\"parameterValues\" is not a list"},
        {"out of range", fullState(withPair(hostIdentifier(BaseParameter::cutoff), "1.5")), "out of its range"},
        // JSON holds no infinity: a number past the largest double is no JSON number.
        {"not finite", fullState(withPair(hostIdentifier(BaseParameter::cutoff), "1e999")), "not JSON"},
        {"fractional sound", fullState(withPair(hostIdentifier(BaseParameter::layer1Sound), "3.5")), "not a whole number"},
        {"nothing known", {{"urn:other#thing", {LV2_ATOM__String, "x", 0}}}, "neither"},
        {"unknown preset", {{lv2identity::kPresetNameURI, {LV2_ATOM__String, std::string("No\x01Such", 7) + '\0', 0}}},
         "no preset is named No\\x01Such"},
        {"preset name not text", {{lv2identity::kPresetNameURI, {LV2_ATOM__Int, "1234", 0}}}, "not text"},
    };
    for (const auto& test : cases) {
        testing::internal::CaptureStdout();
        const int status = instance.restore(test.state);
        const std::string log = testing::internal::GetCapturedStdout();
        // One line says that a saved state was refused and why.
        std::istringstream lines(log);
        bool said = false;
        for (std::string line; std::getline(lines, line);)
            said = said || (line.find("refused a saved state") != std::string::npos && line.find(test.logged) != std::string::npos);
        EXPECT_TRUE(said) << test.name << ": " << log.substr(0, 400);
        // Control characters never reach the log as they are.
        EXPECT_EQ(log.find('\x01'), std::string::npos) << test.name;
        (void)status;
        const SavedSound after = savedSound(*instance.save());
        EXPECT_EQ(after.values, before.values) << test.name;
        EXPECT_EQ(after.name, before.name) << test.name;
    }
}

TEST(LV2State, AFractionalLFODestinationFromTheHostIsSavedWholeAndRestoresToTheSameSound) {
    LV2World world;
    LV2Instance first(world);
    const BaseParameter destinations[] = {BaseParameter::lfo1Dest1Param, BaseParameter::lfo2Dest1Param,
                                          BaseParameter::lfo2Dest2Param};
    // What a host's generic slider or interpolated automation sends: the nearest index counts.
    const float sent[] = {6.5f, 2.4f, 43.6f};
    const float whole[] = {7.0f, 2.0f, 44.0f};
    for (std::size_t i = 0; i < std::size(destinations); ++i)
        first.control(*first.portIndex(hostIdentifier(destinations[i]))) = sent[i];
    first.run(256);
    const auto saved = first.save();
    ASSERT_TRUE(saved);
    const SavedSound before = savedSound(*saved);
    ASSERT_EQ(before.values.size(), kHostParameterCount);
    for (std::size_t i = 0; i < std::size(destinations); ++i) {
        const auto at = *first.portIndex(hostIdentifier(destinations[i]));
        EXPECT_EQ(std::bit_cast<float>(before.values[at].second), whole[i]) << hostIdentifier(destinations[i]);
    }

    LV2Instance second(world);
    EXPECT_EQ(second.restore(*saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(savedSound(*second.save()).values, before.values);
}

TEST(LV2State, ARefusedStateIsReportedToTheHostAndLeavesTheHostsPortValuesToApply) {
    LV2World world;
    LV2Instance instance(world);
    const auto cutoff = *instance.portIndex(hostIdentifier(BaseParameter::cutoff));
    const auto resonance = *instance.portIndex(hostIdentifier(BaseParameter::resonance));
    instance.run(64);
    // A host restores its session: the plug-in's state, then the ports it saved beside it.
    const std::string refused = "{\"appStatePreset\":{\"name\":\"x\",\"parameterValues\":[{\"identifier\":\"" +
                                hostIdentifier(BaseParameter::lfo2Dest2Param) + "\",\"value\":6.5}]}}";
    EXPECT_NE(instance.restore(fullState(refused)), LV2_STATE_SUCCESS);
    instance.control(cutoff) = 0.3f;
    instance.control(resonance) = 0.6f;
    instance.run(64);
    const SavedSound sound = savedSound(*instance.save());
    ASSERT_EQ(sound.values.size(), kHostParameterCount);
    EXPECT_EQ(std::bit_cast<float>(sound.values[cutoff].second), 0.3f);
    EXPECT_EQ(std::bit_cast<float>(sound.values[resonance].second), 0.6f);
}

TEST(LV2State, SessionsWithEveryPortAtARandomValueRestoreThroughLilvToTheSameValuesAndSound) {
    LV2World world;
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    std::vector<float> minimum(lilv_plugin_get_num_ports(plugin)), maximum(lilv_plugin_get_num_ports(plugin));
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), nullptr);
    // The ports whose values name something (the sounds) offer them as scale points; any
    // other port takes any number of its range.
    std::vector<std::vector<float>> choices(kHostParameterCount);
    for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, lilv_plugin_get_port_by_index(plugin, i));
        LILV_FOREACH (scale_points, it, points)
            choices[i].push_back(lilv_node_as_float(lilv_scale_point_get_value(lilv_scale_points_get(points, it))));
        lilv_scale_points_free(points);
    }
    std::mt19937 random(58);
    for (int session = 0; session < 8; ++session) {
        LV2Instance first(world);
        ASSERT_NE(first.instance(), nullptr);
        const auto port = [&](BaseParameter p) { return *first.portIndex(hostIdentifier(p)); };
        for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
            if (!choices[i].empty())
                first.control(i) = choices[i][std::uniform_int_distribution<std::size_t>(0, choices[i].size() - 1)(random)];
            else
                first.control(i) = std::uniform_real_distribution<float>(minimum[i], maximum[i])(random);
        }
        // The parts that run on clocks of their own (the step sequencer, the two LFOs) move
        // values and the sound from moment to moment; every other session has them off, so
        // that every value and the sound can be compared.
        const bool clocksOff = session % 2 == 0;
        if (clocksOff) {
            for (const BaseParameter off : {BaseParameter::seqEnable, BaseParameter::lfo1Enable, BaseParameter::lfo2Enable})
                first.control(port(off)) = 0.0f;
        }
        first.run(256);
        // A layer takes its new sound after a short silence.
        const auto sound1 = port(BaseParameter::layer1Sound);
        const auto sound2 = port(BaseParameter::layer2Sound);
        ASSERT_TRUE(testkit::waitUntil([&] {
            first.run(256);
            const SavedSound sound = savedSound(*first.save());
            return sound.values.size() == kHostParameterCount &&
                   std::bit_cast<float>(sound.values[sound1].second) == first.control(sound1) &&
                   std::bit_cast<float>(sound.values[sound2].second) == first.control(sound2);
        })) << session;
        LilvState* state = first.lilvState();
        ASSERT_NE(state, nullptr);
        const SavedSound before = savedSound(*first.save());

        LV2Instance second(world);
        second.restoreLilvState(state);
        lilv_state_free(state);
        second.run(256);
        const SavedSound after = savedSound(*second.save());
        ASSERT_EQ(after.values.size(), kHostParameterCount);
        EXPECT_EQ(after.name, before.name) << "session " << session;
        // An LFO that is on moves its destinations (and, with the envelopes linked, their
        // twins) in the engine, where the values are read back from.
        std::vector<std::uint32_t> moving;
        const std::pair<BaseParameter, std::vector<BaseParameter>> lfos[] = {
            {BaseParameter::lfo1Enable, {BaseParameter::lfo1Dest1Param}},
            {BaseParameter::lfo2Enable, {BaseParameter::lfo2Dest1Param, BaseParameter::lfo2Dest2Param}}};
        const std::pair<BaseParameter, BaseParameter> twins[] = {{BaseParameter::attack, BaseParameter::attack2},
                                                                 {BaseParameter::decay, BaseParameter::decay2},
                                                                 {BaseParameter::sustain, BaseParameter::sustain2},
                                                                 {BaseParameter::release, BaseParameter::release2}};
        const auto value = [&](BaseParameter p) { return std::bit_cast<float>(before.values[port(p)].second); };
        for (const auto& [enable, destinations] : lfos) {
            if (value(enable) <= 0) continue;
            for (const BaseParameter destination : destinations) {
                const BaseParameter moved = DvxInstrument::lfoDestinations.at(static_cast<std::size_t>(value(destination)));
                if (moved == BaseParameter::empty) continue;
                std::vector<BaseParameter> reached{moved};
                for (const auto& [a, b] : twins)
                    if (moved == a || moved == b) reached = {a, b};
                for (const BaseParameter p : reached)
                    if (const auto at = first.portIndex(hostIdentifier(p))) moving.push_back(*at);
            }
        }
        if (clocksOff) {
            ASSERT_TRUE(moving.empty());
        }
        for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
            if (std::find(moving.begin(), moving.end(), i) != moving.end()) continue;
            EXPECT_EQ(after.values[i], before.values[i]) << "session " << session;
        }
        if (!clocksOff) continue;

        // The same note sounds as loud in both, over a second, up to where the tremolo and the
        // autopan stand in their cycles.
        first.queueMIDI(0, {0x90, 60, 100});
        second.queueMIDI(0, {0x90, 60, 100});
        const double level1 = playedLevel(first, 190);
        const double level2 = playedLevel(second, 190);
        ASSERT_TRUE(std::isfinite(level1) && std::isfinite(level2));
        EXPECT_GT(level1, 1e-4) << "session " << session;
        EXPECT_NEAR(20.0 * std::log10((level2 + 1e-9) / (level1 + 1e-9)), 0.0, 3.0)
            << "session " << session << ": " << level1 << " against " << level2;
    }
}

TEST(LV2State, ASoundNumberThatNamesNoSoundIsRefusedAndTheStateKeepsTheSoundInForce) {
    LV2World world;
    LV2Instance instance(world);
    const auto sound = *instance.portIndex(hostIdentifier(BaseParameter::layer1Sound));
    instance.run(64);
    const float inForce = std::bit_cast<float>(savedSound(*instance.save()).values.at(sound).second);
    ASSERT_EQ(inForce, 206.0f) << "the sound a new session starts with";
    StdoutToFile output(::testing::TempDir() + "lv2-sound-" + std::to_string(::getpid()) + ".log");
    instance.control(sound) = 123.0f; // the sound table holds no sound 123
    instance.run(64);
    const std::string refused = "refused the sound number 123 for " + hostIdentifier(BaseParameter::layer1Sound);
    EXPECT_TRUE(testkit::waitUntil([&] { return output.text().find(refused) != std::string::npos; })) << output.text();
    instance.run(64);
    EXPECT_EQ(std::bit_cast<float>(savedSound(*instance.save()).values.at(sound).second), inForce);
}
