// The plug-in's LV2 bundle as hosts read it: its ports against the parameter tree, its
// presets, and the bundle checked by Debian's LV2 tools.

#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/HostParameterOrder.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/JSONValues.hpp"
#include "support/CommandOutput.hpp"
#include "support/LV2PluginHost.hpp"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using testkit::LV2Instance;
using testkit::LV2World;

// A null node becomes an empty string, because building a std::string from a null pointer is
// undefined; a missing symbol or label then shows up as a failed comparison. The node is only
// read: a caller that owns it, such as one holding the result of lilv_port_get_name, still has to
// free it.
std::string nodeText(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }

} // namespace

TEST(LV2Bundle, TheBundleHoldsTheSharedObjectTheTurtleAndTheAssets) {
    const auto folder = testkit::pixtornLV2Folder();
    const auto bundle = folder / lv2identity::kBundleName;
    // The loop runs over full paths, so a failure prints the exact file that is absent. The last
    // entry is a folder, which exists() accepts as well.
    for (const auto& file : {bundle / "manifest.ttl", bundle / lv2identity::kPluginFileName,
                             bundle / lv2identity::kBinaryName, bundle / "assets" / "Kestro_Assets" / "PresetBanks"})
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // The folder hosts scan holds bundles only.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(std::filesystem::exists(entry.path() / "manifest.ttl")) << entry.path() << " is no LV2 bundle";
    // Only the descriptor leaves the shared object.
    const std::string exported = testkit::commandOutput("nm -D --defined-only '" +
                                                        (bundle / lv2identity::kBinaryName).string() +
                                                        "' | awk '$2 ~ /[TDBVWRiu]/ {print $3}'");
    // awk keeps the rows whose type letter marks a defined code or data symbol and prints the
    // name, one per line. Comparing the whole output, newline included, fails on an additional
    // export as well as on a missing descriptor.
    EXPECT_EQ(exported, "lv2_descriptor\n");
    // The tempo session is the program's alone: none of its code is in the plug-in.
    const std::string tempoSession = testkit::commandOutput("nm -C '" + (bundle / lv2identity::kBinaryName).string() +
                                                            "' | grep -c -E 'ableton::|platform::LinkSession::|[^t]SequencerAU::' || true");
    // grep -c prints 0 but exits with status 1 when nothing matches, so "|| true" turns that
    // expected case into a successful command. The [^t] in the last pattern lets through names in
    // which a "t" stands directly before SequencerAU.
    EXPECT_EQ(tempoSession, "0\n");
}

TEST(LV2Bundle, ControlPortsFollowTheTreeOrderWithItsSymbolsNamesRangesAndDefaults) {
    LV2World world;
    ASSERT_NE(world.plugin(), nullptr);
    const LilvPlugin* plugin = world.plugin();
    // Port indices 0 to kHostParameterCount - 1 are the parameters in tree order, and the four
    // after them are events, left output, right output and latency. The loop and the tail table
    // below both rely on that layout.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), kHostParameterCount + 4);
    // lilv writes one entry for each port of the plug-in, so the arrays need room for the four
    // non-parameter ports too, although only the parameter entries are compared.
    std::vector<float> minimum(kHostParameterCount + 4), maximum(kHostParameterCount + 4),
        defaults(kHostParameterCount + 4);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* integer = lilv_new_uri(world.world(), LV2_CORE__integer);
    for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
        const BaseParameter parameter = kHostParameterOrder[i];
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        // lilv hands over the name as a new node that the caller frees, while the symbol node
        // stays the plug-in's own and must not be freed here.
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(nodeText(lilv_port_get_symbol(plugin, port)), hostIdentifier(parameter)) << i;
        EXPECT_EQ(nodeText(name), displayName(parameter)) << i;
        lilv_node_free(name);
        // A fresh instance has turned both layers to samplers for its default sounds.
        const bool isOscMode = parameter == BaseParameter::layer1OscMode || parameter == BaseParameter::layer2OscMode;
        // The two oscillator mode ports are the exception to defaultValue(): they must declare 1,
        // whatever the tree gives. Every other parameter port must declare the tree's default
        // exactly.
        EXPECT_EQ(defaults[i], isOscMode ? 1.0f : defaultValue(parameter)) << hostIdentifier(parameter);
        const bool isSound = parameter == BaseParameter::layer1Sound || parameter == BaseParameter::layer2Sound;
        // Destination selectors hold a whole number instead of a 0 to 1 amount. A new selector
        // parameter has to be added to this condition or to isSound, or the test expects a maximum
        // of 1 and no integer property for it.
        const bool isDestination = parameter == BaseParameter::lfo1Dest1Param ||
                                   parameter == BaseParameter::lfo2Dest1Param ||
                                   parameter == BaseParameter::lfo2Dest2Param;
        EXPECT_EQ(minimum[i], 0.0f) << hostIdentifier(parameter);
        // The upper bound follows the kind of port: 10000 for a layer's sound number, 44 for an
        // LFO destination, 1 for the rest. Cutoff, for instance, must be declared as 0 to 1 and a
        // layer sound as 0 to 10000.
        EXPECT_EQ(maximum[i], isSound ? 10000.0f : isDestination ? 44.0f : 1.0f) << hostIdentifier(parameter);
        // The property must be present on the whole-number ports and absent on the others; a host
        // that sees it on a continuous port would round the values to 0 or 1.
        EXPECT_EQ(lilv_port_has_property(plugin, lilv_plugin_get_port_by_index(plugin, i), integer),
                  isSound || isDestination)
            << hostIdentifier(parameter);
    }
    lilv_node_free(integer);
    const std::pair<std::uint32_t, const char*> tail[] = {{kHostParameterCount, lv2identity::kEventsSymbol},
                                                          {kHostParameterCount + 1, lv2identity::kLeftOutputSymbol},
                                                          {kHostParameterCount + 2, lv2identity::kRightOutputSymbol},
                                                          {kHostParameterCount + 3, lv2identity::kLatencySymbol}};
    // Hosts connect ports by index and sessions refer to them by symbol, so the index and the
    // symbol of these ports are checked as pairs.
    for (const auto& [index, symbol] : tail)
        EXPECT_EQ(nodeText(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index))), symbol);
}

// The latency port comes after every port a saved session knows, and lilv, as hosts do, finds it
// as the plug-in's latency: a whole-number control output, hidden from generic controls.
TEST(LV2Bundle, TheLastPortIsTheLatencyOutputLilvTakesAsThePlugInsLatencyPort) {
    LV2World world;
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    // Indices start at 0, so the last port is the count minus one; with the layout of the test
    // above that is kHostParameterCount + 3.
    const std::uint32_t last = lilv_plugin_get_num_ports(plugin) - 1;
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, last);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(nodeText(lilv_port_get_symbol(plugin, port)), lv2identity::kLatencySymbol);
    // This has to be fatal: lilv allows asking for the latency port's index only on a plug-in that
    // is known to have one.
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), last);
    if (!testkit::commandOutput("command -v lv2info").empty()) {
        const std::string info = testkit::commandOutput("LV2_PATH='" + testkit::pixtornLV2Folder().string() +
                                                        "' lv2info " + lv2identity::kPluginURI + " 2>&1");
        // The newline after the number keeps a longer one from matching: without it, a search for
        // "port 12" would also accept "port 120". Only the first 400 characters of the report are
        // printed on failure.
        EXPECT_NE(info.find("reported by port " + std::to_string(last) + "\n"), std::string::npos) << info.substr(0, 400);
    }
    const auto uri = [&](const char* text) { return lilv_new_uri(world.world(), text); };
    LilvNode* output = uri(LV2_CORE__OutputPort);
    LilvNode* control = uri(LV2_CORE__ControlPort);
    LilvNode* latency = uri(LV2_CORE__latency);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, output));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, control));
    // Looking the port up by its role must lead to the same port object as looking it up by index,
    // so comparing the pointers is enough.
    EXPECT_EQ(lilv_plugin_get_port_by_designation(plugin, output, latency), port);
    for (const char* property : {LV2_CORE__reportsLatency, LV2_CORE__integer, LV2_PORT_PROPS__notOnGUI}) {
        LilvNode* node = uri(property);
        EXPECT_TRUE(lilv_port_has_property(plugin, port, node)) << property;
        lilv_node_free(node);
    }
    // These three nodes are freed only here because the designation lookup and the class checks
    // above still use them; the property nodes live for one pass of their loop.
    for (LilvNode* node : {output, control, latency}) lilv_node_free(node);
    // No factory preset gives the output a value.
    for (const auto& presetURI : world.presetURIs()) {
        LilvNode* preset = lilv_new_uri(world.world(), presetURI.c_str());
        // The state is read from what the world has loaded, so the preset's own resource has to be
        // loaded before lilv_state_new_from_world is called.
        lilv_world_load_resource(world.world(), preset);
        LilvState* state = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), preset);
        ASSERT_NE(state, nullptr) << presetURI;
        std::vector<std::string> symbols;
        // lilv takes a plain C callback, so the lambda can capture nothing and gets the vector
        // through the user pointer. emplace_back copies each symbol, which keeps the list usable
        // on its own.
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* user, const void*, std::uint32_t, std::uint32_t) {
                static_cast<std::vector<std::string>*>(user)->emplace_back(symbol);
            },
            &symbols);
        // The count equals the number of parameter ports, which leaves no room for values on the
        // events, audio or latency ports beside a full set of parameters.
        EXPECT_EQ(symbols.size(), kHostParameterCount) << presetURI;
        EXPECT_EQ(std::count(symbols.begin(), symbols.end(), lv2identity::kLatencySymbol), 0) << presetURI;
        lilv_state_free(state);
        lilv_node_free(preset);
    }
}

TEST(LV2Bundle, TheTreeOfAFreshInstanceAndOfARestoredEmptyStateHoldsThePortDefaultsInPortOrder) {
    LV2World world;
    LV2Instance instance(world);
    ASSERT_NE(instance.instance(), nullptr);
    // A fresh instance, then the same after the host restores an empty state: every parameter
    // back at its default, and the declared defaults are what the engine holds, step-like
    // parameters included.
    for (const char* when : {"fresh", "after {}"}) {
        // The first pass saves the instance as it was created; only the second restores "{}"
        // before saving. Both passes use the same instance, so their order matters.
        if (std::string(when) != "fresh") {
            // An LV2 string atom counts its terminating null, so the value is three bytes: two
            // braces and the null. Leaving the null out would hand the plug-in an unterminated
            // string.
            ASSERT_EQ(instance.restore({{lv2identity::kFullStateURI, {LV2_ATOM__String, std::string("{}") + '\0', 0}}}),
                      LV2_STATE_SUCCESS);
        }
        const auto state = instance.save();
        ASSERT_TRUE(state);
        // c_str() makes the parser stop at the null that ends the saved string, so the terminator
        // is not read as part of the JSON.
        const auto json = platform::parseJSON(state->at(lv2identity::kFullStateURI).value.c_str());
        ASSERT_TRUE(json);
        const auto& pairs = (*json)["appStatePreset"]["parameterValues"];
        // Fatal, because the loop below indexes the array by port number.
        ASSERT_EQ(pairs.size(), kHostParameterCount);
        // One index serves three things: the port, the entry of kHostParameterOrder and the
        // position in the saved array. Comparing identifiers first shows that a wrong value is not
        // simply a shifted list.
        for (std::uint32_t i = 0; i < kHostParameterCount; ++i) {
            EXPECT_EQ(pairs[i]["identifier"].get<std::string>(), hostIdentifier(kHostParameterOrder[i])) << i;
            // The layer modes included: a fresh instance and an empty state both play the
            // default sounds on the samplers, as the description declares.
            EXPECT_EQ(pairs[i]["value"].get<float>(), instance.control(i)) << when << ": " << hostIdentifier(kHostParameterOrder[i]);
        }
    }
}

TEST(LV2Bundle, TheSoundSelectorsOfferEverySoundOfTheSoundTableAsAScalePointAndNothingElse) {
    LV2World world;
    const LilvPlugin* plugin = world.plugin();
    ASSERT_NE(plugin, nullptr);
    // The table is read from the bundle itself, so the scale points are compared with the very
    // file that ships beside them.
    const auto table = testkit::pixtornLV2Folder() / lv2identity::kBundleName / "assets" / "Kestro_Assets" / "Sounds" / "Kestro-SFZDB.tsv";
    // The table's numbers and names, read here by line and tab.
    std::map<float, std::string> sounds;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        const auto third = line.find('\t', second + 1);
        if (third == std::string::npos) continue;
        // The number is the first column and the name the third. For "12", "x", "Pad", "y" joined
        // by tabs, the tabs stand at 2, 4 and 8, so the number is the first two characters and the
        // name is the three from position 5, "Pad".
        sounds.emplace(std::stof(line.substr(0, first)), line.substr(second + 1, third - second - 1));
    }
    // A table that could not be opened leaves the map empty, and an empty map would equal a port
    // that offers nothing. This check stops the test before that can pass.
    ASSERT_GE(sounds.size(), 2u) << table;
    LilvNode* enumeration = lilv_new_uri(world.world(), LV2_CORE__enumeration);
    for (const BaseParameter parameter : {BaseParameter::layer1Sound, BaseParameter::layer2Sound}) {
        // A parameter's port index is its position in kHostParameterOrder, so the distance from
        // the beginning is the index lilv expects.
        const LilvPort* port =
            lilv_plugin_get_port_by_index(plugin, static_cast<std::uint32_t>(std::find(kHostParameterOrder.begin(),
                                                                                   kHostParameterOrder.end(), parameter) -
                                                                         kHostParameterOrder.begin()));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_has_property(plugin, port, enumeration)) << hostIdentifier(parameter);
        std::map<float, std::string> offered;
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        LILV_FOREACH (scale_points, it, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, it);
            // The value and label nodes belong to the scale point collection, so both are copied
            // into the map before the collection is freed. lilv_node_as_float accepts whole
            // numbers as well as decimals.
            offered.emplace(lilv_node_as_float(lilv_scale_point_get_value(point)),
                            nodeText(lilv_scale_point_get_label(point)));
        }
        lilv_scale_points_free(points);
        // Comparing whole maps works both ways: a sound without a scale point, a scale point
        // without a sound and a differing name all fail.
        EXPECT_EQ(offered, sounds) << hostIdentifier(parameter);
    }
    lilv_node_free(enumeration);
}

TEST(LV2Bundle, EveryFactoryPresetIsListedWithItsNameEveryPortValueAndTheStatePropertyNamingIt) {
    LV2World world;
    const auto uris = world.presetURIs();
    ASSERT_FALSE(uris.empty());
    LilvNode* label = lilv_new_uri(world.world(), LILV_NS_RDFS "label");
    for (const auto& uri : uris) {
        LilvNode* preset = lilv_new_uri(world.world(), uri.c_str());
        lilv_world_load_resource(world.world(), preset);
        LilvState* state = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), preset);
        ASSERT_NE(state, nullptr) << uri;
        // Port values are not counted as properties, so exactly one means that the preset carries
        // a single state entry besides its port values.
        EXPECT_EQ(lilv_state_get_num_properties(state), 1u) << uri;
        // The null object is a wildcard: the query returns each label statement about this preset,
        // so a duplicated label would show as a size of 2.
        LilvNodes* labels = lilv_world_find_nodes(world.world(), preset, label, nullptr);
        ASSERT_EQ(lilv_nodes_size(labels), 1u) << uri;
        // The state's label is replaced by an empty string when null, since std::string cannot be
        // built from it. The collection owns the node it is compared with, so the labels are freed
        // only afterwards.
        EXPECT_EQ(std::string(lilv_state_get_label(state) ? lilv_state_get_label(state) : ""),
                  nodeText(lilv_nodes_get_first(labels)));
        lilv_nodes_free(labels);
        lilv_state_free(state);
        lilv_node_free(preset);
    }
    lilv_node_free(label);
}

TEST(LV2Bundle, Lv2lsListsThePlugInFromTheBuildTreeAndNothingElse) {
    if (testkit::commandOutput("command -v lv2ls").empty()) GTEST_SKIP() << "lv2ls (lilv-utils) is missing";
    // LV2_PATH limits the search to the build folder, so plug-ins installed on the machine do not
    // appear. Errors are merged into the output, where a single warning breaks the exact
    // comparison below.
    const std::string listed =
        testkit::commandOutput("LV2_PATH='" + testkit::pixtornLV2Folder().string() + "' lv2ls 2>&1");
    // No error about a folder that is no bundle, only the plug-in's URI.
    EXPECT_EQ(listed, std::string(lv2identity::kPluginURI) + "\n");
}

TEST(LV2Bundle, SordValidateFindsNoErrorInTheTurtleAgainstTheLV2Schemas) {
    if (testkit::commandOutput("command -v sord_validate").empty())
        GTEST_SKIP() << "sord_validate (sordi) is missing";
    const auto bundle = testkit::pixtornLV2Folder() / lv2identity::kBundleName;
    // The schemas lv2-dev installs, then the bundle's files.
    const std::string command = "sord_validate $(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\\.ttl$' | sort) '" +
                                (bundle / "manifest.ttl").string() + "' '" +
                                (bundle / lv2identity::kPluginFileName).string() + "' 2>&1; echo \"exit $?\"";
    // commandOutput is used for its text, so the shell appends the validator's exit status as a
    // last line. That lets one report carry both the status and the error count.
    const std::string report = testkit::commandOutput(command);
    EXPECT_NE(report.find("exit 0"), std::string::npos) << report;
    // Checked beside the status so that a run which ends normally without reporting a validation
    // result does not pass.
    EXPECT_NE(report.find("Found 0 errors"), std::string::npos) << report;
}
