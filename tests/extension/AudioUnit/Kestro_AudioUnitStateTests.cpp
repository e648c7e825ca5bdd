/*
 * Checks how a unit's state is saved to a property list and restored from it. A saved state holds
 * the live values under "appStatePreset" and, if a preset is current, that preset under
 * "lastLoadedPreset". A restore loads the last preset first and applies the live values half a
 * second later, so the tests advance the virtual clock to just before and just after that moment.
 * Older layouts must still load, while malformed states must be refused without changing a value.
 */
#include "KestroUnitFixture.hpp"

#include "app/Audio/NotificationNames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

class KestroState : public KestroUnitFixture {
protected:
    // The result points into the given state, so the state has to outlive it. A missing key gives
    // null, which callers assert on before use.
    const PropertyListDictionary* entry(const PropertyListDictionary& state, const char* key) const {
        const auto found = state.find(key);
        return found == state.end() ? nullptr : found->second.dictionary();
    }
    // A missing name and a name that is not a string both give the empty string, so a comparison
    // fails instead of the test crashing.
    static std::string nameOf(const PropertyListDictionary& preset) {
        const auto found = preset.find("name");
        return found != preset.end() && found->second.string() ? *found->second.string() : std::string();
    }
    // A preset dictionary holding only these pairs.
    static PropertyListDictionary presetWith(const std::string& name,
                                             const std::vector<std::pair<std::string, PropertyListValue>>& pairs) {
        // Builds the saved layout by hand: presetWith("Only", {{id, 0.31}}) has name "Only", uid
        // "UID-Only" and a parameterValues list with one record of identifier id and value 0.31.
        // Values are passed on unchecked, so tests can also put in wrong types or ranges.
        PropertyListArray values;
        for (const auto& [identifier, value] : pairs) {
            PropertyListDictionary pair;
            pair.emplace("identifier", PropertyListValue(identifier));
            pair.emplace("value", value);
            values.emplace_back(std::move(pair));
        }
        PropertyListDictionary preset;
        preset.emplace("name", PropertyListValue(name));
        preset.emplace("uid", PropertyListValue("UID-" + name));
        preset.emplace("parameterValues", PropertyListValue(std::move(values)));
        return preset;
    }
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 differ here, although
    // == calls them equal. The size test comes first so that memcmp never reads past the shorter
    // list.
    static bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
    void loadFirstFactoryPreset() {
        const auto all = unit().presetsList()->allPresets();
        ASSERT_FALSE(all.empty());
        unit().setCurrentPreset(AUAudioUnitPreset{all[0].name, 0});
        // Gives the preset time to finish loading; changes made by a test afterwards are then not
        // overwritten by it.
        host->advance(0.5);
        ASSERT_TRUE(conductor().currentPreset.has_value());
    }
};

} // namespace

TEST_F(KestroState, WithoutACurrentPresetTheStateHoldsOnlyTheLiveValuesAsTheSavedStatePreset) {
    const auto state = host->save();
    ASSERT_TRUE(state.has_value());
    // One entry means that "lastLoadedPreset" is left out altogether when there is no current
    // preset.
    EXPECT_EQ(state->size(), 1u);
    const auto* app = entry(*state, "appStatePreset");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(nameOf(*app), "AUv3 Saved State");
    const auto* pairs = app->at("parameterValues").array();
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->size(), conductor().allParameters().size());
}

TEST_F(KestroState, TheStatePresetTakesTheCurrentNameWithExactlyOneTrailingAsterisk) {
    loadFirstFactoryPreset();
    const std::string base = conductor().currentPreset->name;
    // With a base name "Pad", the names "Pad", "Pad*" and "Pad**" must all be saved as "Pad*", so
    // repeated saving does not pile up asterisks. The last loaded preset keeps its name exactly as
    // it was.
    for (const auto& name : {base, base + "*", base + "**"}) {
        conductor().currentPreset->name = name;
        const auto state = host->save();
        ASSERT_TRUE(state.has_value());
        ASSERT_NE(entry(*state, "appStatePreset"), nullptr) << name;
        ASSERT_NE(entry(*state, "lastLoadedPreset"), nullptr) << name;
        EXPECT_EQ(nameOf(*entry(*state, "appStatePreset")), base + "*") << name;
        EXPECT_EQ(nameOf(*entry(*state, "lastLoadedPreset")), name);
    }
}

TEST_F(KestroState, ARestoreLoadsTheSavedPresetThenHalfASecondLaterTheSavedValuesBitForBit) {
    loadFirstFactoryPreset();
    set(BaseParameter::cutoff, 0.123f);
    set(BaseParameter::resonance, 0.77f);
    const auto saved = allValues();
    const auto state = host->save();
    const std::string savedPreset = conductor().currentPreset->name;

    // A fresh unit restores the state.
    host.reset();
    // The new unit has never held the changed values, so finding them later proves that they came
    // from the state. Its start-up steps have to finish before the restore, or they could
    // overwrite restored values.
    host = makeHost();
    host->advance(1.5);
    testing::internal::CaptureStdout();
    host->restore(state);
    // At 0.45 s the preset is loaded but the saved values are not yet applied. The second advance
    // ends at 0.85 s, past 0.5 s for the values plus 0.2 s for the volume, 0.7 s in all.
    host->advance(0.45);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("deboog: got last loaded uuid "), std::string::npos);
    EXPECT_NE(out.find("deboog: getting values from saved state in correct key"), std::string::npos);
    ASSERT_TRUE(conductor().currentPreset.has_value());
    EXPECT_EQ(conductor().currentPreset->name, savedPreset); // the preset road ran first
    // If the values already matched here, the test could not tell the delayed second step from the
    // preset load.
    EXPECT_FALSE(sameBits(allValues(), saved));
    host->advance(0.4); // the volume follows the other values by 0.2 s
    EXPECT_TRUE(sameBits(allValues(), saved));
    // The delayed step brings its own preset name, the one saved with the asterisk, and so
    // replaces the name set by the first step.
    EXPECT_EQ(conductor().currentPreset->name, savedPreset + "*");

    // Saving again gives the same values.
    const auto again = host->save();
    EXPECT_EQ(again->at("appStatePreset").dictionary()->at("parameterValues"),
              state->at("appStatePreset").dictionary()->at("parameterValues"));
}

TEST_F(KestroState, RestoringTheEmptyDictionaryResetsEveryParameterToWhatANewUnitHolds) {
    set(BaseParameter::cutoff, 0.2f);
    set(BaseParameter::layer1OscMode, 0.0f);
    host->restore(PropertyListDictionary{});
    host->advance(0.6);
    // Each value is what the parameter reads back once set to its default (stepped ones snap),
    // but for the layer modes, which stay on the samplers that play the default sounds.
    const auto restored = allValues();
    // The expected values are worked out on the same unit, so the restored ones had to be copied
    // before this loop overwrites them. The layer modes are set to 1 after the loop because it has
    // just given them their plain defaults.
    for (const auto& p : conductor().allParameters()) p->param->setValue(defaultValue(p->baseParameter));
    conductor().parameter(BaseParameter::layer1OscMode)->param->setValue(1.0f);
    conductor().parameter(BaseParameter::layer2OscMode)->param->setValue(1.0f);
    EXPECT_EQ(allValues(), restored);
    // Shows that 0.2 is not simply the default cutoff; otherwise a restore that did nothing to it
    // would pass unnoticed.
    EXPECT_NE(value(BaseParameter::cutoff), 0.2f);
    // A layer mode parameter of 1 appears in the core as false, which means that the layer plays
    // its sampler.
    EXPECT_TRUE(conductor().instrument->core->layer1OscMode == false && conductor().instrument->core->layer2OscMode == false)
        << "both layers play their samplers";
    ASSERT_TRUE(conductor().currentPreset.has_value());
    // The empty dictionary carries no name, so the preset made from it gets this fixed one.
    EXPECT_EQ(conductor().currentPreset->name, "PresetFromDictionary");
}

TEST_F(KestroState, AStateHoldingOnlyTheLastLoadedPresetLoadsItAndKeepsItsValues) {
    const auto preset = presetWith("Only", {{hostIdentifier(BaseParameter::cutoff), 0.31}});
    host->restore(PropertyListDictionary{{"lastLoadedPreset", preset}});
    // One second reaches well past the half-second step, so a later reset of the loaded values
    // would be caught.
    host->advance(1.0);
    EXPECT_FLOAT_EQ(value(BaseParameter::cutoff), 0.31f);
    ASSERT_TRUE(conductor().currentPreset.has_value());
    EXPECT_EQ(conductor().currentPreset->name, "Only");
}

TEST_F(KestroState, OlderStateFormsApplyAfterHalfASecondWithoutAPrecedingLoad) {
    struct Case {
        const char* name;
        PropertyListDictionary state;
        const char* line;
    };
    const auto preset = presetWith("Old", {{hostIdentifier(BaseParameter::cutoff), 0.42}});
    // In the first form the preset sits under its own key; in the second the state itself is the
    // preset, with name and parameterValues at the top level.
    const Case cases[] = {
        {"v1.0 key", {{"savedStatePresetDict", preset}}, "in v1.0 key"},
        {"preset at top level", preset, "in old style no key"},
    };
    for (const auto& c : cases) {
        set(BaseParameter::cutoff, 0.9f);
        testing::internal::CaptureStdout();
        host->restore(c.state);
        // Cutoff still has to be 0.9 at 0.45 s and 0.42 at 0.55 s, which places the change at the
        // half-second step and rules out an earlier load.
        host->advance(0.45);
        EXPECT_FLOAT_EQ(value(BaseParameter::cutoff), 0.9f) << c.name;
        host->advance(0.1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name;
        EXPECT_EQ(out.find("got last loaded uuid"), std::string::npos) << c.name;
        EXPECT_FLOAT_EQ(value(BaseParameter::cutoff), 0.42f) << c.name;
    }
}

TEST_F(KestroState, BadStatesAreRefusedWithALoggedErrorAndChangeNothing) {
    const std::string cutoff = hostIdentifier(BaseParameter::cutoff);
    const std::string sound = hostIdentifier(BaseParameter::layer1Sound);
    const std::string lfoDestination = hostIdentifier(BaseParameter::lfo1Dest1Param);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PropertyListDictionary state;
    };
    // The cases go from wrong container types down to single values. Cutoff has to be a finite
    // number from 0 to 1, a sound has to be whole and at most 10000, and an LFO destination has to
    // be whole. The same checks apply to the last loaded preset and to the old layout.
    const Case cases[] = {
        {"mistyped app entry", {{"appStatePreset", "not a preset"}}},
        {"mistyped last loaded entry", {{"lastLoadedPreset", std::int64_t{3}}}},
        {"pairs not a list", {{"appStatePreset", PropertyListDictionary{{"parameterValues", "x"}}}}},
        {"pair not a record", {{"appStatePreset", PropertyListDictionary{{"parameterValues", PropertyListArray{1}}}}}},
        {"value not a number", {{"appStatePreset", presetWith("A", {{cutoff, "high"}})}}},
        {"not finite", {{"appStatePreset", presetWith("A", {{cutoff, nan}})}}},
        {"infinite", {{"appStatePreset", presetWith("A", {{cutoff, inf}})}}},
        {"out of range", {{"appStatePreset", presetWith("A", {{cutoff, 1.5}})}}},
        {"negative", {{"appStatePreset", presetWith("A", {{cutoff, -0.25}})}}},
        {"sound beyond 10000", {{"appStatePreset", presetWith("A", {{sound, 10001.0}})}}},
        {"fractional sound", {{"appStatePreset", presetWith("A", {{sound, 12.5}})}}},
        {"fractional destination", {{"appStatePreset", presetWith("A", {{lfoDestination, 3.25}})}}},
        {"bad last loaded values", {{"lastLoadedPreset", presetWith("L", {{cutoff, 2.0}})}}},
        {"old form out of range", presetWith("A", {{cutoff, 7.0}})},
    };
    set(BaseParameter::cutoff, 0.6f);
    const auto before = allValues();
    for (const auto& c : cases) {
        // A new log for each case, so a refusal logged for an earlier state cannot satisfy this
        // one.
        platform::CapturedLog log;
        host->restore(c.state);
        // Waiting beyond the half second matters: a refused state must not leave a delayed step
        // behind that still applies its values.
        host->advance(1.0);
        EXPECT_TRUE(logged(log, "refused a saved state")) << c.name;
        EXPECT_TRUE(sameBits(allValues(), before)) << c.name;
        // No preset was loaded in this test, so a current preset would mean that part of a refused
        // state had got through.
        EXPECT_FALSE(conductor().currentPreset.has_value()) << c.name;
    }
}

TEST_F(KestroState, TheRefusalsLogLineShowsControlCharactersEscaped) {
    platform::CapturedLog log;
    // The identifier contains a newline (0x0A) and an escape character (0x1B). They must appear as
    // \x0A and \x1B, so that text from a state cannot split the log entry into two lines.
    host->restore(PropertyListDictionary{{"appStatePreset", presetWith("A", {{"pixtorn\ncutoff\x1b", "v"}})}});
    const auto messages = log.messages();
    const auto line = std::find_if(messages.begin(), messages.end(),
                                   [](const std::string& m) { return m.find("refused a saved state") != std::string::npos; });
    ASSERT_NE(line, messages.end());
    EXPECT_NE(line->find("pixtorn\\x0Acutoff\\x1B"), std::string::npos) << *line;
    EXPECT_EQ(line->find('\n'), std::string::npos);
}

TEST_F(KestroState, WholeNumberValuesOfCountingParametersAndUnknownPairsAreAccepted) {
    // Whole numbers pass as an integer (12) or as a floating-point value (3.0). The unknown
    // identifier is no reason to refuse the state, even with a value of 99.5, and the known pairs
    // beside it still apply.
    const auto state = PropertyListDictionary{
        {"appStatePreset", presetWith("Fine", {{hostIdentifier(BaseParameter::layer1Sound), std::int64_t{12}},
                                               {hostIdentifier(BaseParameter::lfo1Dest1Param), 3.0},
                                               {"pixtornNoSuchParameter", 99.5}})}};
    host->restore(state);
    host->advance(0.6);
    EXPECT_EQ(value(BaseParameter::layer1Sound), 12.0f);
    EXPECT_EQ(value(BaseParameter::lfo1Dest1Param), 3.0f);
}

TEST_F(KestroState, ARestoreWhoseUnitIsGoneByThenDoesNothing) {
    host->restore(PropertyListDictionary{});
    // The restore has already scheduled its delayed step; releasing the unit before the clock
    // moves makes that step run without one. The fixture clears its record after start-up, so a
    // count of 0 covers just this restore.
    host->releaseUnit();
    host->advance(1.0); // the deferred step finds no unit
    EXPECT_EQ(count(NotificationName::presetLoaded), 0);
}
