// A change of the layers' sounds (a new owner's default sounds, a sound chosen, a preset) silences
// at once and sets the sounds after a delay, both on the main queue. The main loop may be late:
// a pass of the loop whose work outlasts the delay finds the delayed step due before the blocks
// that work queued. However late the loop runs the steps, a held key sounds afterwards, and each
// layer plays the sound asked for last.

#include "ConductorFixture.hpp"
#include "GeneratedAssets.hpp"

#include "app/presets/ParameterValuePair.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using P = BaseParameter;

class SoundChangeOrder : public ConductorFixture {
protected:
    GeneratedAssets assets;

    void SetUp() override {
        ConductorFixture::SetUp();
        if (!conductor->loadSoundDatabase()) GTEST_SKIP() << "the assets bundle is not built";
    }

    // Runs `work` on the main loop in one pass that lasts `seconds` (the clock moves on while
    // the main thread works), then what it left for later.
    void inOnePassLasting(double seconds, const std::function<void()>& work) {
        RunLoop::main().perform([&] {
            work();
            // Another thread moves the clock: the main loop runs nothing meanwhile.
            std::thread([&] { clock->advance(seconds); }).join();
        });
        RunLoop::main().runPending();
        clock->advance(1.0);
    }

    // A new engine owner in place of the one before, which leaves the engine first.
    void renewOwner() {
        conductor.reset();
        conductor = Conductor::create(GetParam());
    }


    // The peak of the sound source while a key is held, with the layer balance on `layer` alone
    // and the second layer's high-pass open.
    float peakOfAHeldKeyOnLayer(int layer, std::uint8_t note) {
        const auto& core = *conductor->instrument->core;
        core.oscBalancer->setBalance(layer == 1 ? 0.0 : 1.0);
        core.layer2HighPass->setCutoffFrequency(10);
        peakOfCycles(8); // past the balance ramp
        conductor->receivedMIDINoteOn(note, 100, 0, std::nullopt, 0);
        const float peak = peakOfCycles(10);
        conductor->receivedMIDINoteOff(note, 0, 0, std::nullopt, 0);
        return peak;
    }

    static InstrumentPreset presetWith(std::vector<std::pair<BaseParameter, float>> values) {
        InstrumentPreset preset("Plucked Strings");
        preset.parameterValues.clear();
        for (const auto& [parameter, value] : values)
            preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(hostIdentifier(parameter), value));
        return preset;
    }
};

TEST_P(SoundChangeOrder, AHeldKeySoundsWithTheSoundAskedForLastHoweverLateTheMainLoopRunsTheSteps) {
    const auto sounds = conductor->loadSoundDatabase();
    const auto nylon = sounds->firstSFZ(12), bowed = sounds->firstSFZ(131), bell = sounds->firstSFZ(74);
    ASSERT_TRUE(nylon && bowed && bell) << "the generated sound table lacks its sounds 12, 131 and 74";
    // Both layers on their samplers, with sounds other than the default ones.
    const InstrumentPreset preset =
        presetWith({{P::layer1OscMode, 1.0f}, {P::layer2OscMode, 1.0f}, {P::layer1Sound, 12.0f}, {P::layer2Sound, 131.0f}});
    struct Case {
        const char* what;
        std::function<void()> ask;
        std::int64_t layer1, layer2; // the sounds the layers play afterwards
    };
    const Case cases[] = {
        {"a new owner's default sounds", [&] { renewOwner(); }, 206, 74},
        {"a preset", [&] { conductor->loadPreset(preset); }, 12, 131},
        {"a sound chosen on each layer",
         [&] {
             conductor->loadLayer1Sound(*nylon);
             conductor->loadLayer2Sound(*bowed);
         },
         12, 131},
        {"a sound chosen, then a preset",
         [&] {
             conductor->loadLayer1Sound(*bell);
             conductor->loadPreset(preset);
         },
         12, 131},
        {"a preset, then a sound chosen",
         [&] {
             conductor->loadPreset(preset);
             conductor->loadLayer1Sound(*bell);
         },
         74, 131},
        // As the program starts: the owner is made, and the last preset restored at once.
        {"a new owner and the preset restored with it",
         [&] {
             renewOwner();
             conductor->loadPreset(preset);
         },
         12, 131},
    };
    for (const Case& c : cases)
        // A loop that runs each step when it falls due, and one busy past every delay.
        for (const double pass : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(c.what) + (pass > 0 ? ", the main loop late" : ", the main loop on time"));
            engine->stop();
            renewOwner();
            clock->advance(1.0);
            inOnePassLasting(pass, c.ask);
            play(conductor->instrument->core->avAudioUnitOrNode());
            const auto& core = *conductor->instrument->core;
            ASSERT_TRUE(core.layer1SFZ && core.layer2SFZ);
            EXPECT_EQ(core.layer1SFZ->id, c.layer1);
            EXPECT_EQ(core.layer2SFZ->id, c.layer2);
            EXPECT_TRUE(conductor->isPresetLoaded.load()) << "the display and the LFO clock wait for good";
            EXPECT_GT(peakOfAHeldKeyOnLayer(1, 60), 1e-3f) << "layer 1 is silent";
            EXPECT_GT(peakOfAHeldKeyOnLayer(2, 62), 1e-3f) << "layer 2 is silent";
        }
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, SoundChangeOrder,
                         ::testing::Values(Deliverable::standalone, Deliverable::plugIn), deliverableName);

} // namespace
