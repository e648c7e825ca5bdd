/*
 * Follows preset and sound loading along a clock the tests move by hand. A preset load first
 * copies the sequencer and silences the output, applies the values after 0.1 s, posts the preset,
 * and brings the volume back at 0.3 s; a sound load sets its parameter after 0.15 s. Tests advance
 * to just before and just after such a moment to pin it down. isPresetLoaded is false in between,
 * and seen holds the notifications that count and lastPosted search.
 */
#include "ConductorFixture.hpp"

#include "app/Audio/NotificationNames.hpp"
#include "app/presets/ParameterValuePair.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Adds preset builders and notification queries to the shared fixture. Emptying seen at the end of
// SetUp drops what construction posted, but the default sounds it scheduled are still pending and
// land once a test has advanced 0.15 s.
class PresetLoading : public ConductorFixture {
protected:
    void SetUp() override {
        ConductorFixture::SetUp();
        conductor->setClock(conductor->beatClock());
        seen.clear();
    }
    // Reads through the host's parameter, so the result is what the engine holds and not merely
    // the number that was passed in.
    float host(BaseParameter parameter) { return conductor->parameter(parameter)->param->value(); }
    // Clears whatever values the constructor supplied, so the preset states exactly the given
    // pairs, in their order. Keys are host identifiers, the form in which the tree names its
    // parameters.
    static InstrumentPreset presetWith(std::string name, std::vector<std::pair<BaseParameter, float>> values) {
        InstrumentPreset preset(std::move(name));
        preset.parameterValues.clear();
        for (const auto& [parameter, value] : values)
            preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(hostIdentifier(parameter), value));
        return preset;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& s : seen) n += s.name == name ? 1 : 0;
        return n;
    }
    // Searches from the newest entry backwards and gives null if no preset was posted. The pointer
    // leads into an element of seen, so it must not be kept across seen.clear() or a further
    // notification.
    const InstrumentPreset* lastPosted() const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->name == NotificationName::presetLoaded) return std::any_cast<InstrumentPreset>(&it->userInfo.at("preset"));
        return nullptr;
    }
};

} // namespace

TEST_P(PresetLoading, SilencesAtOnceAppliesAtATenthOfASecondAndRestoresTheVolumeLast) {
    auto& seq = conductor->instrument->seq;
    // These values differ from the defaults, so the checks on oldSeq can tell a copied field from
    // an untouched one.
    seq.isRunning = 1;
    seq.steps = 5;
    seq.gate = 0.3;
    seq.division = 0.25;
    seq.destination = 2;
    seq.isStepOn[4] = 0;
    seq.stepOffset[2] = 7;
    seq.tempo = 90;
    seq.velocity = 33;
    // mainVolume stands in the middle to show that its place in the preset does not decide when it
    // is applied. The resonance of 7 lies out of range and must arrive as 1.
    const auto preset = presetWith("Warm", {{BaseParameter::cutoff, 0.3f}, {BaseParameter::mainVolume, 0.8f},
                                            {BaseParameter::resonance, 7.0f}});
    conductor->loadPreset(preset);
    // The copy exists as soon as loadPreset returns, before the clock has moved.
    const OrbelSequencer& old = conductor->oldSeq;
    EXPECT_EQ(old.isRunning, 1);
    EXPECT_EQ(old.steps, 5);
    EXPECT_EQ(old.gate, 0.3);
    EXPECT_EQ(old.division, 0.25);
    EXPECT_EQ(old.destination, 2);
    EXPECT_EQ(old.isStepOn, seq.isStepOn);
    EXPECT_EQ(old.stepOffset, seq.stepOffset);
    EXPECT_EQ(old.tempo, 120) << "not copied";
    EXPECT_EQ(old.velocity, 90) << "not copied";

    // Advancing by zero runs the work that is already due without letting time pass.
    clock->advance(0.0);
    EXPECT_DOUBLE_EQ(conductor->instrument->masterAttenuator->volume(), 0.01);
    EXPECT_FALSE(conductor->isPresetLoaded.load());
    EXPECT_FALSE(conductor->instrument->core->isPresetLoaded.load());
    // Brings the time to 0.099 s, just short of the 0.1 s at which the values are applied; the
    // next step goes to 0.101 s.
    clock->advance(0.099);
    EXPECT_NE(host(BaseParameter::cutoff), 0.3f);
    EXPECT_EQ(count(NotificationName::presetLoaded), 0);
    clock->advance(0.002);
    EXPECT_EQ(host(BaseParameter::cutoff), 0.3f);
    EXPECT_EQ(host(BaseParameter::resonance), 1.0f) << "preset values pass the clamping";
    EXPECT_EQ(count(NotificationName::presetLoaded), 1);
    EXPECT_TRUE(conductor->isPresetLoaded.load());
    EXPECT_TRUE(conductor->instrument->core->isPresetLoaded.load());
    ASSERT_TRUE(conductor->currentPreset);
    EXPECT_EQ(conductor->currentPreset->name, "Warm");
    EXPECT_DOUBLE_EQ(conductor->instrument->masterAttenuator->volume(), 0.01) << "the volume comes last";
    // 0.101 + 0.198 = 0.299 s, so the output is still silenced; the last 0.002 s crosses 0.3 s and
    // restores it.
    clock->advance(0.198);
    EXPECT_DOUBLE_EQ(conductor->instrument->masterAttenuator->volume(), 0.01);
    clock->advance(0.002);
    EXPECT_EQ(host(BaseParameter::mainVolume), 0.8f);
    // The attenuator scales the host value by 1.2, so 0.8 gives 0.96.
    EXPECT_NEAR(conductor->instrument->masterAttenuator->volume(), 1.2 * 0.8, 1e-6);
}

TEST_P(PresetLoading, APresetWithoutValuesResetsEveryHostParameterToWhatAFreshOwnerHolds) {
    for (const auto& p : conductor->allParameters())
        // The LFO settings stay: their handlers move their destinations as well.
        if (isNormalized(p->baseParameter) && hostIdentifier(p->baseParameter).find("lfo") == std::string::npos)
            p->param->setValue(0.37f);
    conductor->loadPreset(presetWith("Empty", {}));
    // Long enough for both stages, the values at 0.1 s and the volume at 0.3 s.
    clock->advance(0.31);
    // The host reads values back from the engine, so a fresh owner's values are the defaults,
    // but for the layer modes: a fresh owner has turned both layers to samplers for its default
    // sounds, and a preset that gives no mode keeps them there.
    const auto fresh = Conductor::create(GetParam());
    for (const auto& p : conductor->allParameters()) {
        if (!isInHostTree(p->baseParameter)) continue;
        EXPECT_EQ(p->param->value(), fresh->parameter(p->baseParameter)->param->value()) << hostIdentifier(p->baseParameter);
    }
    EXPECT_FALSE(conductor->instrument->core->layer1OscMode.load());
    EXPECT_FALSE(conductor->instrument->core->layer2OscMode.load());
}

TEST_P(PresetLoading, TheSavedStatePlaceholderNeverBecomesTheCurrentPreset) {
    const auto placeholder = presetWith("AUv3 Saved State", {});
    // Called directly, without a load, to test the choice of preset alone. The placeholder is
    // recognised by its name.
    conductor->postPresetLoaded(placeholder);
    EXPECT_FALSE(conductor->currentPreset);
    ASSERT_TRUE(lastPosted());
    EXPECT_EQ(lastPosted()->name, "AUv3 Saved State") << "with no current preset the placeholder is posted";
    conductor->postPresetLoaded(presetWith("Bright", {}));
    conductor->postPresetLoaded(placeholder);
    ASSERT_TRUE(conductor->currentPreset);
    EXPECT_EQ(conductor->currentPreset->name, "Bright");
    // With a current preset in place, posting the placeholder announces that preset again, so
    // listeners keep showing the real name.
    EXPECT_EQ(lastPosted()->name, "Bright");
    EXPECT_EQ(std::any_cast<std::string>(seen.back().object), conductor->instrument->uid);
}

TEST_P(PresetLoading, ASoundSwitchSilencesTheLayerAndSetsItsSoundAfterTheLoadDelay) {
    // The default sounds of construction land first.
    clock->advance(0.2);
    seen.clear();
    // Set by hand, so that the drop to false below is known to come from loadLayer2Sound.
    conductor->isPresetLoaded = true;
    SFZDefinition sound;
    // An id outside the sound table still has to reach the parameter, which is why 3 is expected
    // in the notification.
    sound.id = 3;
    sound.name = "Not in any table";
    conductor->loadLayer2Sound(sound);
    clock->advance(0.0);
    EXPECT_FALSE(conductor->isPresetLoaded.load()) << "the LFO clock and the display wait";
    const std::string changed(identifier(BaseParameter::layer2Sound));
    // 0.149 s is just before the load delay ends, and the following 0.002 s crosses 0.15 s.
    clock->advance(0.149);
    EXPECT_EQ(count(changed), 0);
    clock->advance(0.002);
    ASSERT_EQ(count(changed), 1) << "the sound parameter is set through the tree";
    // Looks at the newest notification, so the sound change must be the last one posted. A missing
    // value is read as 0 and fails the comparison instead of throwing.
    EXPECT_EQ(std::any_cast<float>(seen.back().userInfo.count("normalized") ? seen.back().userInfo.at("normalized")
                                                                             : std::any(0.0f)),
              3.0f);
    EXPECT_TRUE(conductor->isPresetLoaded.load());
    EXPECT_EQ(count(std::string(identifier(BaseParameter::layer1Sound))), 0) << "the other layer stays";
}

TEST_P(PresetLoading, DefaultSoundsComeFromTheTableAndBothLayersTurnToSamplers) {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    // The resource directory must be set before the database is loaded. Without the variable, the
    // assets are sought below the working directory; the final 1 replaces a value that is already
    // set.
    setenv("VELORA_RESOURCE_DIR", (std::filesystem::absolute(binary ? binary : ".") / "assets").c_str(), 1);
    const auto sounds = conductor->loadSoundDatabase();
    if (!sounds) GTEST_SKIP() << "the assets bundle is not built";
    conductor->loadDefaultSounds();
    // The modes change at once, while the sounds follow after the delay, hence the 0.16 s before
    // they are checked.
    EXPECT_EQ(host(BaseParameter::layer1OscMode), 1.0f);
    EXPECT_EQ(host(BaseParameter::layer2OscMode), 1.0f);
    clock->advance(0.16);
    EXPECT_EQ(host(BaseParameter::layer1Sound), 206.0f);
    EXPECT_EQ(host(BaseParameter::layer2Sound), 74.0f);
    // Stops the test if no sound was set, since the next line dereferences the pointer.
    ASSERT_TRUE(conductor->instrument->core->layer1SFZ);
    EXPECT_EQ(conductor->instrument->core->layer1SFZ->id, 206);
}

TEST_P(PresetLoading, ConstructionTurnsBothLayersToSamplersAndSetsTheDefaultSoundsAfterTheLoadDelay) {
    if (!conductor->loadSoundDatabase()) GTEST_SKIP() << "the assets bundle is not built";
    const auto& core = *conductor->instrument->core;
    // The two sides have opposite senses: a host value of 1 selects the sampler, for which the
    // core's layer1OscMode flag is false.
    EXPECT_EQ(host(BaseParameter::layer1OscMode), 1.0f);
    EXPECT_EQ(host(BaseParameter::layer2OscMode), 1.0f);
    EXPECT_FALSE(core.layer1OscMode.load()) << "layer 1 plays its sampler";
    EXPECT_FALSE(core.layer2OscMode.load()) << "layer 2 plays its sampler";
    const std::string layer1(identifier(BaseParameter::layer1Sound)), layer2(identifier(BaseParameter::layer2Sound));
    clock->advance(0.149);
    EXPECT_EQ(count(layer1) + count(layer2), 0);
    // The load counts as unfinished until the sounds are set, so the flag turns true in the same
    // step in which they appear.
    EXPECT_FALSE(conductor->isPresetLoaded.load());
    clock->advance(0.002);
    EXPECT_EQ(count(layer1), 1);
    EXPECT_EQ(count(layer2), 1);
    EXPECT_EQ(host(BaseParameter::layer1Sound), 206.0f);
    EXPECT_EQ(host(BaseParameter::layer2Sound), 74.0f);
    EXPECT_TRUE(conductor->isPresetLoaded.load());
    ASSERT_TRUE(core.layer1SFZ && core.layer2SFZ);
    EXPECT_EQ(core.layer1SFZ->id, 206);
    EXPECT_EQ(core.layer2SFZ->id, 74);
}

// An LFO that is on writes its base value into its destination and takes it from there when
// switched on; a preset's values must come out the same whatever sound was loaded before it.
TEST_P(PresetLoading, APresetsValuesDoNotDependOnTheLFOsOfTheSoundBeforeIt) {
    using P = BaseParameter;
    using Values = std::vector<std::pair<BaseParameter, float>>;
    // The state left behind by the earlier sound: LFO 1 on, holding its destination at 0.6. If any
    // of it leaked, 0.6 would turn up in the results below.
    const Values lfoOnCutoff{{P::cutoff, 0.6f}, {P::lfo1Enable, 1.0f}, {P::lfo1Dest1BaseValue, 0.6f}};
    struct Case {
        const char* what;
        Values before, preset;
        float cutoff, base;
    };
    // With the LFO on and no base stated, the base is taken from the preset's own cutoff, 0.35. A
    // stated base wins over the cutoff, so 0.5 with base 0.35 gives 0.35 for both. With the LFO
    // off, the cutoff stands and the base returns to 0.
    const Case cases[] = {
        {"LFO off after LFO on", lfoOnCutoff, {{P::cutoff, 0.8f}}, 0.8f, 0.0f},
        {"LFO on, base unstated, after LFO on", lfoOnCutoff, {{P::cutoff, 0.35f}, {P::lfo1Enable, 1.0f}}, 0.35f, 0.35f},
        {"LFO on, base unstated, after LFO off", {}, {{P::cutoff, 0.35f}, {P::lfo1Enable, 1.0f}}, 0.35f, 0.35f},
        // A sound saved while its LFO moved the cutoff: the base value is the cutoff's own.
        {"LFO on, base stated, after LFO off", {},
         {{P::cutoff, 0.5f}, {P::lfo1Enable, 1.0f}, {P::lfo1Dest1BaseValue, 0.35f}}, 0.35f, 0.35f},
        {"LFO on, base stated, after LFO on", lfoOnCutoff,
         {{P::cutoff, 0.5f}, {P::lfo1Enable, 1.0f}, {P::lfo1Dest1BaseValue, 0.35f}}, 0.35f, 0.35f},
    };
    for (const Case& c : cases) {
        // Both presets go to the same conductor, so the second meets whatever the first left.
        // Values are applied directly here, with no clock to advance.
        conductor->applyPresetParameters(presetWith("Before", c.before));
        conductor->applyPresetParameters(presetWith("Preset", c.preset));
        EXPECT_NEAR(host(P::cutoff), c.cutoff, 1e-4) << c.what;
        EXPECT_NEAR(host(P::lfo1Dest1BaseValue), c.base, 1e-4) << c.what;
    }
}

// Runs the suite for both deliverables; the fresh conductor in the reset test is created with the
// same GetParam(), so like is compared with like.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, PresetLoading,
                         ::testing::Values(Deliverable::standalone, Deliverable::plugIn), deliverableName);
