// The plug-in's editor in a host's window through suil: the window, the host's ports following
// the unit while the editor is open, closing and reopening, and the hosts it refuses.

#include "app/Audio/HostParameterOrder.hpp"
#include "EditorLayout.hpp"
#include "app/presets/BankFiles.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/JSONValues.hpp"
#include "support/AllocationCounter.hpp"
#include "support/CommandOutput.hpp"
#include "support/LV2EditorHost.hpp"
#include "support/RenderCallCounter.hpp"
#include "support/ServerPixels.hpp"
#include "support/X11DisplayLock.hpp"

#include <gtest/gtest.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <xcb/xcb.h>

namespace {

using testkit::LV2EditorHost;
using testkit::LV2Instance;
using testkit::LV2World;
using testkit::ParentWindow;

// The live values a state holds, by port.
std::vector<float> valuesIn(const LV2Instance::State& state) {
    // Stays empty when the text is no JSON, so a caller that indexes the result by port has to
    // check the size first if it cannot rely on the state.
    std::vector<float> values;
    const auto json = platform::parseJSON(state.at(lv2identity::kFullStateURI).value.c_str());
    if (!json) return values;
    // The identifiers are not read: element i is taken as port i, which holds because the state
    // lists its parameters in kHostParameterOrder. A change to that order in the saved state would
    // shift every value compared in this suite.
    for (const auto& pair : (*json)["appStatePreset"]["parameterValues"]) values.push_back(pair["value"].get<float>());
    return values;
}

// The instance's saved live values, by port.
std::vector<float> savedValues(LV2Instance& instance) {
    const auto state = instance.save();
    // A save that fails gives an empty vector, not an error, so a caller sees it as missing
    // values.
    return state ? valuesIn(*state) : std::vector<float>{};
}

// A text field of the instance's current preset as its saved state holds it ("name",
// "infoText"); empty without one.
std::string currentPreset(LV2Instance& instance, const char* field) {
    const auto state = instance.save();
    if (!state) return {};
    const auto json = platform::parseJSON(state->at(lv2identity::kFullStateURI).value.c_str());
    // The key is looked up with contains() first because a state need not name a preset; text that
    // is no JSON ends here too.
    if (!json || !json->contains("lastLoadedPreset")) return {};
    const auto& preset = (*json)["lastLoadedPreset"];
    return preset.contains(field) ? preset[field].get<std::string>() : std::string();
}

// One of the bundle's presets: its label and, on an instance of its own, its port values as
// lilv sets them on a host's ports.
struct BundlePreset {
    std::string label;
    // This instance plays nothing. It holds the numbers the preset gives the ports, so
    // control(port) on it is the expected value when the instance under test loads the same
    // preset.
    std::unique_ptr<LV2Instance> ports;
};

// Returns nothing when lilv can build no state for the URI. The label is copied and the port
// values are applied before the state is freed, so the result depends on the world but no longer
// on the state.
std::optional<BundlePreset> bundlePreset(LV2World& world, const std::string& uri) {
    LilvNode* node = lilv_new_uri(world.world(), uri.c_str());
    LilvState* preset = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), node);
    lilv_node_free(node);
    if (!preset) return std::nullopt;
    BundlePreset found{lilv_state_get_label(preset), std::make_unique<LV2Instance>(world)};
    found.ports->restoreLilvState(preset);
    lilv_state_free(preset);
    return found;
}

// The browser yields only a preset's name, so the URIs are searched for its label. The comparison
// is finished before the state is freed, and the match is then loaded again by bundlePreset. With
// equal labels the first URI wins.
std::optional<BundlePreset> bundlePresetLabelled(LV2World& world, const std::string& label) {
    for (const auto& uri : world.presetURIs()) {
        LilvNode* node = lilv_new_uri(world.world(), uri.c_str());
        LilvState* preset = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), node);
        lilv_node_free(node);
        const bool match = preset && label == lilv_state_get_label(preset);
        if (preset) lilv_state_free(preset);
        if (match) return bundlePreset(world, uri);
    }
    return std::nullopt;
}

int countOf(const std::string& text, const std::string& line) {
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa". The log checks use this to insist on exactly one message.
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// Every test gets its own world, instance and host window. A test changes the unit by a restore, a
// port or the mouse, lets the editor work through idle calls, and then takes the port writes the
// editor sent to the host.
class EditorX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!parent.isOpen()) {
            // Without a display the tests are skipped, but setting the variable to "1" turns that
            // into a failure, so a machine meant to have an X server cannot pass by skipping.
            const char* require = std::getenv("VELORA_REQUIRE_X11");
            if (require && std::string(require) == "1") FAIL() << "no X server answers, and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << "no X server answers at DISPLAY";
        }
        ASSERT_NE(instance->instance(), nullptr);
        // Each test starts from an instance that has already processed one block of 64 frames with
        // its initial port values.
        instance->run(64);
    }
    void TearDown() override {
        // googletest calls TearDown after a skipped SetUp too, when no window was opened, so the
        // error count is read only for an open one.
        if (parent.isOpen()) {
            EXPECT_EQ(parent.errors(), 0);
        }
    }

    // Runs the instance and calls idle until the host heard of a change, then once more so
    // that nothing waits; the writes taken together.
    std::vector<LV2EditorHost::Write> writesAfterChange(LV2EditorHost& editor) {
        std::vector<LV2EditorHost::Write> all;
        // Taking the writes inside the condition empties the host's list at each poll, so they are
        // gathered in a vector that outlives the polls. If nothing arrives before idleUntil gives
        // up, the result is empty and the caller has to judge that.
        editor.idleUntil([&] {
            auto writes = editor.takeWrites();
            all.insert(all.end(), writes.begin(), writes.end());
            return !all.empty();
        });
        editor.idle();
        auto rest = editor.takeWrites();
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }

    // The host's ports hold the unit's values: running with them applies nothing, so nothing
    // comes back and the sound stays.
    void expectTheEchoAppliesNothing(LV2EditorHost& editor) {
        // The saved values are taken before the block runs, because run is where the plug-in sees
        // the port values the editor has just written.
        const auto before = savedValues(*instance);
        instance->run(64);
        editor.idle();
        EXPECT_TRUE(editor.takeWrites().empty());
        EXPECT_EQ(savedValues(*instance), before);
    }

    // A preset the unit loaded while the editor is open reaches the host's ports, each port
    // once with the preset's value, and the host's echo applies nothing (no sound reloaded).
    void expectThePresetReachesTheHostsPortsOnce(LV2EditorHost& editor, LV2Instance& preset) {
        const auto writes = writesAfterChange(editor);
        // A preset can leave some ports at the value they already had, so not every port has to be
        // told. More than half shows that a whole preset came through, not a few single changes.
        EXPECT_GT(writes.size(), kHostParameterCount / 2);
        std::set<std::uint32_t> ports;
        for (const auto& write : writes) {
            // insert() reports false for a port already in the set, which is how a second write to
            // the same port is noticed.
            EXPECT_TRUE(ports.insert(write.port).second) << "port " << write.port << " told twice";
            EXPECT_EQ(write.value, preset.control(write.port)) << hostIdentifier(kHostParameterOrder[write.port]);
        }
        expectTheEchoAppliesNothing(editor);
    }

    // Opens the editor's preset browser through the window, as a click on the display label
    // opens it; true once the window shows something new.
    bool openThePresetBrowser(LV2EditorHost& editor, const EditorPoints& points) {
        // A digest of 0 is treated as nothing shown yet. Waiting for another value first keeps the
        // editor's own first drawing from being mistaken for the browser opening.
        editor.idleUntil([&] { return parent.pixelDigest(editor.windowId()) != 0; });
        const std::uint64_t before = parent.pixelDigest(editor.windowId());
        click(editor, points.displayLabel);
        return editor.idleUntil([&] {
            const auto shown = parent.pixelDigest(editor.windowId());
            return shown != 0 && shown != before;
        });
    }

    // Clicks a row of the open preset browser; the name of the preset the unit loaded for it
    // (empty when it loaded none).
    std::string choosePresetRow(LV2EditorHost& editor, const EditorPoints& points, std::size_t row) {
        // Rows are limited to those the headless layout found, so a row outside it gives an empty
        // name and no click.
        if (row >= points.presetRows.size()) return {};
        // Loading is recognised by the name changing, so the row has to hold a preset other than
        // the current one; choosing the current one again would wait until idleUntil gives up.
        const std::string before = currentPreset(*instance, "name");
        click(editor, points.presetRows[row]);
        std::string chosen;
        const bool loaded = editor.idleUntil([&] {
            chosen = currentPreset(*instance, "name");
            return !chosen.empty() && chosen != before;
        });
        EXPECT_TRUE(loaded) << "row " << row << " loaded nothing; the preset is still \"" << before << "\"";
        return loaded ? chosen : std::string();
    }

    void click(LV2EditorHost& editor, CGPoint at) {
        // The fractions are cut off, so 100.9 becomes pixel 100. Layout points serve as window
        // positions directly because the editor's window has the design size, 1024 by 768.
        parent.click(editor.windowId(), static_cast<int>(at.x), static_cast<int>(at.y));
    }

    // The saved state of a fresh instance whose ports brought `changes`.
    LV2Instance::State changedState(const std::vector<std::pair<BaseParameter, float>>& changes) {
        // The changes are made on a separate instance, so the fixture's one does not learn of them
        // until the test restores the returned state.
        LV2Instance source(world);
        for (const auto& [parameter, value] : changes) source.control(*source.portIndex(hostIdentifier(parameter))) = value;
        // The port values reach the unit in run, so saving without this block would miss them.
        source.run(64);
        // The save is assumed to succeed; the state is returned by value and outlives the source
        // instance.
        return *source.save();
    }

    // Members are built from the top and destroyed from the bottom: the window goes first, then
    // the display lock, then the instance, and last the world it was made from. Moving a member
    // changes that order.
    LV2World world;
    std::unique_ptr<LV2Instance> instance = std::make_unique<LV2Instance>(world);
    // Held first and released last: no other test's window goes over this one's.
    testkit::X11DisplayLock display_;
    ParentWindow parent;
};

TEST(LV2Bundle, LilvFindsTheEditorWithTheFeaturesItRequiresAndItsObjectExportsOnlyItsDescriptor) {
    LV2World world;
    const auto binary = LV2EditorHost::binaryPath(world);
    ASSERT_TRUE(binary);
    // The editor is an object of its own in the bundle's "ui" folder, apart from the plug-in's
    // binary.
    EXPECT_EQ(std::filesystem::path(*binary).parent_path().filename(), "ui");
    const auto required = LV2EditorHost::requiredFeatures(world);
    const std::set<std::string> features(required.begin(), required.end());
    // Comparing sets fails on an additional feature as well as on a missing one. A new requirement
    // would shut out hosts that do not offer it.
    EXPECT_EQ(features, (std::set<std::string>{LV2_INSTANCE_ACCESS_URI, LV2_DATA_ACCESS_URI, LV2_UI__parent,
                                               LV2_UI__idleInterface}));
    EXPECT_EQ(testkit::commandOutput("nm -D --defined-only '" + *binary + "' | awk '$2 ~ /[TDBVWRiu]/ {print $3}'"),
              "lv2ui_descriptor\n");
}

TEST_F(EditorX11Test, TheEditorIsAChildOfTheHostsWindowAtTheDesignSizeWithItsClassOnceInstantiated) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    // The host reads the window at once: it exists on the server when instantiation returns.
    const auto children = parent.children();
    EXPECT_NE(std::find(children.begin(), children.end(), editor.windowId()), children.end());
    EXPECT_EQ(parent.parentOf(editor.windowId()), parent.id());
    // The size is compared with the full design size: the mouse positions in the other tests are
    // computed for a window of 1024 by 768.
    EXPECT_EQ(parent.sizeOf(editor.windowId()), (std::pair<int, int>{1024, 768}));
    EXPECT_EQ(parent.classOf(editor.windowId()), "Kestro_AU");
    // Zero is how an LV2 UI tells its host to keep calling idle; any other value means that the UI
    // has closed.
    EXPECT_EQ(editor.idle(), 0);
    editor.close();
    // Closing has to remove the window from the server, not only hide it, or the host's window
    // would collect a dead child at each reopening.
    EXPECT_TRUE(parent.children().empty());
}

TEST_F(EditorX11Test, TheEditorShowsItsKeyboardAndPadsBelowTheControlRow) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    // The area under the control row (which ends 544 points down the 768-point editor), less
    // a margin: the share of its pixels lighter than the screen's dark ground (23, 23, 26) and
    // than a window not drawn yet (black), as keys, pads and their captions are.
    const CGRect below(0, 560, 1024, 200);
    // The area covers 1024 by 200 pixels, starting 16 points below the row and ending 8 above the
    // bottom edge. A read that returns no pixels counts as a share of 0, which avoids dividing by
    // zero and lets the polling go on.
    const auto drawnShare = [&](xcb_connection_t* peer) {
        const auto pixels = testkit::serverPixels(peer, editor.windowId(), below);
        if (pixels.empty()) return 0.0;
        std::size_t drawn = 0;
        // A pixel counts when its brightest channel reaches 30. The ground colour 0x17171a peaks
        // at 26 and does not count; 0x1e0000 peaks at exactly 30 and does.
        for (const std::uint32_t p : pixels)
            if (std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff}) >= 30) ++drawn;
        return static_cast<double>(drawn) / static_cast<double>(pixels.size());
    };
    xcb_connection_t* peer = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer));
    double share = 0;
    const bool shown = editor.idleUntil([&] {
        share = drawnShare(peer);
        // Of the 204800 pixels more than 61440 have to be lit, which a few stray lines or a single
        // caption would not reach.
        return share > 0.3;
    });
    // The message is evaluated only on failure, so the picture is written only then. It still
    // needs the connection, which is why the disconnect comes after this check.
    EXPECT_TRUE(shown) << "only " << share * 100 << " % of the area below the control row shows anything; "
                       << testkit::writeServerPixels(peer, editor.windowId(), below, "editor-below-the-row");
    xcb_disconnect(peer);
    editor.close();
}

TEST_F(EditorX11Test, ARestoreWhileTheEditorIsOpenReachesTheHostsPortsOnceAndTheirEchoChangesNothing) {
    const auto state = changedState({{BaseParameter::cutoff, 0.25f},
                                     {BaseParameter::resonance, 0.75f},
                                     {BaseParameter::delayEnable, 1.0f},
                                     {BaseParameter::mainVolume, 0.5f}});
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    // Changes that opening might cause would come out here, so the writes collected after the
    // restore belong to the restore alone.
    editor.idle();
    EXPECT_TRUE(editor.takeWrites().empty()) << "opening the editor tells the host nothing";

    ASSERT_EQ(instance->restore(state), LV2_STATE_SUCCESS);
    const auto writes = writesAfterChange(editor);
    const auto values = valuesIn(state);
    // Fatal together with the port check in the loop, because each write's port is used as an
    // index into these values.
    ASSERT_EQ(values.size(), kHostParameterCount);
    std::set<std::uint32_t> ports;
    for (const auto& write : writes) {
        ASSERT_LT(write.port, kHostParameterCount);
        EXPECT_TRUE(ports.insert(write.port).second) << "port " << write.port << " told twice";
        // Comparing the bits demands that the value arrives unchanged: 0 and -0 would count as
        // different, and no rounding is forgiven.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(write.value), std::bit_cast<std::uint32_t>(values[write.port]))
            << hostIdentifier(kHostParameterOrder[write.port]);
    }
    // The loop above accepts whichever ports were told, so these four, which the state was built
    // to change, are looked for by name.
    for (const auto parameter : {BaseParameter::cutoff, BaseParameter::resonance, BaseParameter::delayEnable,
                                 BaseParameter::mainVolume})
        EXPECT_TRUE(ports.contains(*instance->portIndex(hostIdentifier(parameter)))) << hostIdentifier(parameter);

    expectTheEchoAppliesNothing(editor);
}

TEST_F(EditorX11Test, APresetLoadedWhileTheEditorIsOpenReachesTheHostsPortsWithThePresetsValues) {
    const auto uris = world.presetURIs();
    ASSERT_GE(uris.size(), 2u);
    // The expected values are prepared on a separate instance before the editor opens, so nothing
    // of that reaches the fixture's instance.
    const auto preset = bundlePreset(world, uris[1]);
    ASSERT_TRUE(preset);

    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    editor.idle();
    // Writes left from opening are thrown away, since a port told then and again for the preset
    // would look like one told twice.
    editor.takeWrites();
    // The preset goes the engine owner's preset road, as the editor's preset browser sends it.
    ASSERT_EQ(instance->restore({{lv2identity::kPresetNameURI, {LV2_ATOM__String, preset->label + '\0', 0}}}),
              LV2_STATE_SUCCESS);
    expectThePresetReachesTheHostsPortsOnce(editor, *preset->ports);
}

TEST_F(EditorX11Test, APresetChosenInTheEditorsPresetBrowserReachesTheHostsPortsWithThePresetsValues) {
    const EditorPoints points = EditorPoints::laidOut();
    ASSERT_GE(points.presetRows.size(), 2u) << "the headless preset browser shows no second row";
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    ASSERT_TRUE(openThePresetBrowser(editor, points));
    // Only writes from before the row is chosen are dropped. choosePresetRow takes none itself, so
    // those that arrive while it waits are left for the check at the end.
    editor.takeWrites();
    const std::string chosen = choosePresetRow(editor, points, 1);
    ASSERT_FALSE(chosen.empty());
    // Which preset the row stands for is known only once the unit has loaded it, so the expected
    // values are looked up by its name afterwards.
    const auto preset = bundlePresetLabelled(world, chosen);
    ASSERT_TRUE(preset) << "the bundle has no preset " << chosen;
    expectThePresetReachesTheHostsPortsOnce(editor, *preset->ports);
}

TEST_F(EditorX11Test, KeysTheHostForwardsTypeIntoThePresetDescriptionWhichTheUnitKeeps) {
    const EditorPoints points = EditorPoints::laidOut();
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    ASSERT_TRUE(openThePresetBrowser(editor, points));
    ASSERT_FALSE(choosePresetRow(editor, points, 1).empty());
    // Drains the port writes of the preset just loaded. Otherwise they would still be waiting at
    // the end, where the test expects none.
    writesAfterChange(editor);
    // Read after the preset is loaded, since loading may bring a description of its own.
    const std::string before = currentPreset(*instance, "infoText");

    // The description field takes the keys once touched; the done button keeps what they typed.
    click(editor, points.descriptionField);
    ASSERT_TRUE(parent.type(editor.windowId(), " Warm Pad 42"));
    // The click has to follow the typing: this button is what makes the unit keep the text.
    click(editor, points.doneEditingButton);
    std::string described;
    EXPECT_TRUE(editor.idleUntil([&] {
        described = currentPreset(*instance, "infoText");
        return described != before;
    })) << "the description is still \"" << before << "\"";
    // Only the ending is compared, because the keys add to whatever description the preset already
    // had; the leading space separates the two.
    EXPECT_TRUE(described.ends_with(" Warm Pad 42")) << described;
    EXPECT_TRUE(editor.takeWrites().empty()) << "a description is no parameter";
}

TEST_F(EditorX11Test, DraggingAKnobInTheEditorWritesItsPortWithTheUnitsValueAndTheEchoAppliesNothing) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    const auto volume = *instance->portIndex(hostIdentifier(BaseParameter::mainVolume));
    const float before = savedValues(*instance)[volume];
    const CGPoint at = EditorPoints::laidOut().volumeKnob;
    editor.idle();
    // The pointer moves straight up by 80 pixels from the knob and stays on the same column.
    parent.drag(editor.windowId(), static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.x),
                static_cast<int>(at.y) - 80);
    const auto writes = writesAfterChange(editor);
    // Fatal because back() on an empty vector is undefined. A drag may send several values, and
    // the last is the one the host is left with.
    ASSERT_FALSE(writes.empty());
    for (const auto& write : writes) EXPECT_EQ(write.port, volume) << hostIdentifier(kHostParameterOrder[write.port]);
    const float written = writes.back().value;
    EXPECT_NE(written, before);
    // The host stores what the editor writes in its port, so the port and the last write must
    // agree exactly.
    EXPECT_EQ(instance->control(volume), written);

    // The unit's saved value may differ from the written one by a small rounding, so a tolerance
    // of 0.0001 applies here, unlike the exact check on the port.
    EXPECT_NEAR(savedValues(*instance)[volume], written, 1e-4f);
    expectTheEchoAppliesNothing(editor);
}

TEST_F(EditorX11Test, ChangesTheHostsOwnPortsBroughtAreNotWrittenBack) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    const auto cutoff = *instance->portIndex(hostIdentifier(BaseParameter::cutoff));
    // The change comes from the host's side this time. 0.125 has an exact binary form, so it can
    // be compared for equality after the save.
    instance->control(cutoff) = 0.125f;
    instance->run(64);
    editor.idle();
    // Plain idle calls are used instead of writesAfterChange, which would wait for a write that
    // must not come. The second call catches one sent a step late.
    editor.idle();
    EXPECT_TRUE(editor.takeWrites().empty());
    EXPECT_EQ(savedValues(*instance)[cutoff], 0.125f);
}

TEST_F(EditorX11Test, RunTakesNoLockMakesNoSystemCallAndAllocatesNothingUnderAutomationPresetsAndTheOpenEditor) {
    if (!testkit::renderCallsCounted()) GTEST_SKIP() << "a sanitizer build keeps its own lock and call wrappers";
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    const auto presets = world.presetURIs();
    ASSERT_GE(presets.size(), 3u);
    constexpr std::uint32_t kBlock = 256;
    // Every port moves every block within 0...1, the layers' sound numbers stay on the
    // default sounds; a preset comes every 100 blocks; the editor idles every fourth.
    const auto play = [&](int blocks) {
        // With 320 blocks a preset comes at blocks 50, 150 and 250, and b / 100 picks presets 0, 1
        // and 2 for them, so each of the three is used once.
        for (int b = 0; b < blocks; ++b) {
            if (b % 100 == 50) {
                LilvNode* node = lilv_new_uri(world.world(), presets[static_cast<std::size_t>(b / 100) % 3].c_str());
                LilvState* preset = lilv_state_new_from_world(world.world(), world.urids().mapFeatureData(), node);
                lilv_node_free(node);
                ASSERT_NE(preset, nullptr);
                instance->restoreLilvState(preset);
                lilv_state_free(preset);
            }
            // The sine keeps values between 0.05 and 0.95, and adding the port number shifts its
            // phase so that the ports do not move in step.
            for (std::uint32_t port = 0; port < kHostParameterCount; ++port)
                instance->control(port) = 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(b) + static_cast<float>(port));
            // These two lines have to follow the loop, which has just written a fraction into the
            // sound ports too; their numbers are set back before the block runs.
            instance->control(*instance->portIndex(hostIdentifier(BaseParameter::layer1Sound))) = 206.0f;
            instance->control(*instance->portIndex(hostIdentifier(BaseParameter::layer2Sound))) = 74.0f;
            // Four events fall on frames 0, 32, 64 and 96, with keys from 48 to 83. For b = 3 and
            // n = 2, (3 + 2) % 8 is 5, so it is a note-off, for key 48 + (15 + 14) % 36 = 77 at
            // frame 64.
            for (std::uint8_t n = 0; n < 4; ++n)
                instance->queueMIDI(n * 32u, {static_cast<std::uint8_t>((b + n) % 8 < 4 ? 0x90 : 0x80),
                                              static_cast<std::uint8_t>(48 + (b * 5 + n * 7) % 36), 100});
            instance->run(kBlock);
            if (b % 4 == 0) editor.idle();
        }
    };
    // Twenty blocks run before the watches exist, so work done only at the start is not counted.
    play(20);
    const testkit::RenderCallWatch calls;
    const testkit::RenderAllocationWatch allocations;
    // The loop itself builds lilv states and idles the editor while the watches stand, so the
    // zeros below are about the render calls and not about this thread as a whole.
    play(320);
    EXPECT_EQ(calls.locks(), 0u);
    EXPECT_EQ(calls.systemCalls(), 0u);
    EXPECT_EQ(allocations.allocations(), 0u);
    EXPECT_EQ(allocations.releases(), 0u);
}

TEST_F(EditorX11Test, AHostThatStopsCallingIdleGetsEachPortOnceWithItsLatestValue) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    // Two restores while the host calls no idle: the second's values replace the first's.
    ASSERT_EQ(instance->restore(changedState({{BaseParameter::cutoff, 0.25f}, {BaseParameter::resonance, 0.5f}})),
              LV2_STATE_SUCCESS);
    // Built from a fresh instance again, so this state also puts resonance back to its usual
    // value; nothing of the first restore should remain.
    const auto last = changedState({{BaseParameter::cutoff, 0.75f}});
    ASSERT_EQ(instance->restore(last), LV2_STATE_SUCCESS);
    const auto writes = writesAfterChange(editor);
    const auto values = valuesIn(last);
    std::map<std::uint32_t, float> told;
    // emplace() reports false when the port is already in the map, so a write of the first
    // restore's value followed by the second's would fail here.
    for (const auto& write : writes) EXPECT_TRUE(told.emplace(write.port, write.value).second) << write.port;
    const auto cutoff = *instance->portIndex(hostIdentifier(BaseParameter::cutoff));
    // Fatal because operator[] on a missing port would insert a 0 and hide that it was never told.
    ASSERT_TRUE(told.contains(cutoff));
    EXPECT_EQ(told[cutoff], 0.75f);
    // Each told port must hold the second state's value. If resonance was told, 0.5 from the first
    // restore is accepted only if the second state holds it too.
    for (const auto& [port, value] : told) EXPECT_EQ(value, values[port]) << port;
}

TEST_F(EditorX11Test, ClosingAndReopeningRehostsTheViewInANewWindowAndCountsAtMostOneLaunch) {
    {
        LV2EditorHost editor(world, *instance, parent);
        ASSERT_TRUE(editor.isOpen());
        // The block around the first editor ends after this call, and its destructor closes the
        // editor before the second one opens.
        editor.idle();
    }
    EXPECT_TRUE(parent.children().empty());
    LV2EditorHost again(world, *instance, parent);
    ASSERT_TRUE(again.isOpen());
    // The list must hold the new window alone, which shows that the earlier window did not stay
    // behind.
    EXPECT_EQ(parent.children(), std::vector<std::uint32_t>{again.windowId()});
    EXPECT_EQ(again.idle(), 0);
    const auto folder = FileConstants::sharedContainerPath();
    ASSERT_TRUE(folder);
    std::ifstream file(std::filesystem::path(*folder) / "settings.json");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto json = platform::parseJSON(text.c_str());
    ASSERT_TRUE(json) << text;
    // Two editors have been opened by now, so a count raised at every opening would be 2. Zero is
    // accepted as well.
    EXPECT_LE((*json)["launches"].get<int>(), 1);
}

TEST_F(EditorX11Test, ASecondEditorForAnInstanceWhoseEditorIsOpenIsRefusedAndTheFirstStays) {
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    // Both streams are captured since the message may appear on either. The captures end before
    // the first check, so that no check returns while output is still being held back.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LV2EditorHost second(world, *instance, parent);
    std::string logged = testing::internal::GetCapturedStderr();
    logged += testing::internal::GetCapturedStdout();
    EXPECT_FALSE(second.isOpen());
    // The refusal has to be logged once: silence would leave a host without a reason, and a repeat
    // would fill its log.
    EXPECT_EQ(countOf(logged, "no second editor"), 1) << logged;
    EXPECT_EQ(editor.idle(), 0);
    EXPECT_EQ(parent.children().size(), 1u);
}

TEST_F(EditorX11Test, AHostLackingARequiredFeatureGetsNoEditorAndOneLogLine) {
    const struct {
        const char* name;
        // The three flags stand for instance access, data access and parent window in that order,
        // and each case turns off exactly one, so its message can only come from that feature.
        LV2EditorHost::Features features;
        const char* line;
    } cases[] = {
        {"instance access", {false, true, true}, "no instance access"},
        {"data access", {true, false, true}, "no data access"},
        {"parent window", {true, true, false}, "no parent window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        LV2EditorHost editor(world, *instance, parent, c.features);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(editor.isOpen());
        // Exactly one line must name the absent feature, and the next check shows that no window
        // was made before the refusal.
        EXPECT_EQ(countOf(logged, c.line), 1) << logged;
        EXPECT_TRUE(parent.children().empty());
    }
    // A host with every feature still gets the editor afterwards.
    LV2EditorHost editor(world, *instance, parent);
    // The same instance serves the refused attempts and this one, so a refusal must not leave it
    // marked as having an open editor.
    EXPECT_TRUE(editor.isOpen());
}

TEST_F(EditorX11Test, AHostFreeingThePlugInFirstOrDestroyingItsWindowFirstGetsNoErrorAndNoCrash) {
    {
        LV2EditorHost editor(world, *instance, parent);
        ASSERT_TRUE(editor.isOpen());
        editor.idle();
        // The plug-in closes its editor; the UI's cleanup later frees only its shell.
        instance.reset();
        EXPECT_TRUE(parent.children().empty());
        // A nonzero result tells the host that the UI has closed. The call is made with the
        // instance already gone, as is the cleanup when this block ends, so neither may reach into
        // the plug-in.
        EXPECT_NE(editor.idle(), 0);
    }
    // The reset above left the fixture without an instance, and the second half needs a live one.
    instance = std::make_unique<LV2Instance>(world);
    LV2EditorHost editor(world, *instance, parent);
    ASSERT_TRUE(editor.isOpen());
    editor.idle();
    // The server destroys child windows along with their parent, so the editor loses its window
    // without being asked. The idle and close after it then work on a window that no longer
    // exists.
    parent.destroy();
    editor.idle();
    editor.close();
    // Checked here directly, so the count is verified after the window is destroyed whatever
    // isOpen() then answers in TearDown.
    EXPECT_EQ(parent.errors(), 0);
}

TEST_F(EditorX11Test, TwoInstancesWithEditorsStayApart) {
    LV2Instance other(world);
    ASSERT_NE(other.instance(), nullptr);
    // Brought to the same point as the fixture's instance, which ran one block in SetUp.
    other.run(64);
    LV2EditorHost editor(world, *instance, parent);
    LV2EditorHost otherEditor(world, other, parent);
    ASSERT_TRUE(editor.isOpen());
    ASSERT_TRUE(otherEditor.isOpen());
    EXPECT_NE(editor.windowId(), otherEditor.windowId());
    EXPECT_EQ(parent.children().size(), 2u);

    // Saved before the first instance is changed, so that a value leaking across would show at the
    // end.
    const auto before = savedValues(other);
    ASSERT_EQ(instance->restore(changedState({{BaseParameter::cutoff, 0.25f}})), LV2_STATE_SUCCESS);
    EXPECT_FALSE(writesAfterChange(editor).empty());
    // The other instance gets a block and two idle calls, which gives a misdirected change the
    // chance to appear before its absence is checked.
    other.run(64);
    otherEditor.idle();
    otherEditor.idle();
    EXPECT_TRUE(otherEditor.takeWrites().empty());
    EXPECT_EQ(savedValues(other), before);
}

} // namespace
