/*
 * Checks four physical-model generators at two levels: the bare audio units with the parameter
 * tables they publish, and the nodes that own a unit and pass values on to its kernel. The table
 * test makes units straight from their component descriptions and needs no engine. The graph tests
 * go through a shared fixture: one reads the kernels right after creation, before a render could
 * have delivered anything, and the other plays the nodes in turn through one engine, first silent
 * and then excited.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDrip.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBar.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedString.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTract.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "PhysicalModelTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

namespace {

using Unit = AudioUnitParameterUnit;
using ModelGraph = gentest::GeneratorGraph;

// Each row gives the identifier, display name, minimum, maximum, unit and the value a new unit
// must hold. The strings are compared as published, so a change of wording in a unit needs the
// same change here.
TEST(VLModelAudioUnit, EachUnitPublishesItsTableWithItsValues) {
    {
        SCOPED_TRACE("vocal tract");
        auto unit = gentest::makeUnit<VLVocalTractAudioUnit>(VLVocalTract::ComponentDescription());
        gentest::expectGeneratorTree(*unit, {
            {"frequency", "Glottal frequency.", 0.0f, 22050.0f, Unit::Hertz, 160.0f},
            {"tonguePosition", "Tongue position (0-1)", 0.0f, 1.0f, Unit::Generic, 0.5f},
            {"tongueDiameter", "Tongue diameter (0-1)", 0.0f, 1.0f, Unit::Generic, 1.0f},
            {"tenseness", "Vocal tenseness. 0 = all breath. 1=fully saturated.", 0.0f, 1.0f, Unit::Generic, 0.6f},
            {"nasality", "Sets the velum size. Larger values of this creates more nasally sounds.", 0.0f, 1.0f,
             Unit::Generic, 0.0f},
        });
    }
    {
        SCOPED_TRACE("drip");
        auto unit = gentest::makeUnit<VLDripAudioUnit>(VLDrip::ComponentDescription());
        gentest::expectGeneratorTree(*unit, {
            {"intensity", "The intensity of the dripping sounds.", 0.0f, 100.0f, Unit::Generic, 10.0f},
            {"dampingFactor", "The damping factor. Maximum value is 2.0.", 0.0f, 2.0f, Unit::Generic, 0.2f},
            {"energyReturn", "The amount of energy to add back into the system.", 0.0f, 100.0f, Unit::Generic, 0.0f},
            {"mainResonantFrequency", "Main resonant frequency.", 0.0f, 22000.0f, Unit::Hertz, 450.0f},
            {"firstResonantFrequency", "The first resonant frequency.", 0.0f, 22000.0f, Unit::Hertz, 600.0f},
            {"secondResonantFrequency", "The second resonant frequency.", 0.0f, 22000.0f, Unit::Hertz, 750.0f},
            {"amplitude", "Amplitude.", 0.0f, 1.0f, Unit::Generic, 0.3f},
        });
    }
    {
        SCOPED_TRACE("metal bar");
        auto unit = gentest::makeUnit<VLMetalBarAudioUnit>(VLMetalBar::ComponentDescription());
        gentest::expectGeneratorTree(*unit, {
            {"leftBoundaryCondition", "Boundary condition at left end of bar. 1 = clamped, 2 = pivoting, 3 = free",
             1.0f, 3.0f, Unit::Hertz, 1.0f},
            {"rightBoundaryCondition", "Boundary condition at right end of bar. 1 = clamped, 2 = pivoting, 3 = free",
             1.0f, 3.0f, Unit::Hertz, 1.0f},
            {"decayDuration", "30db decay time (in seconds).", 0.0f, 10.0f, Unit::Hertz, 3.0f},
            {"scanSpeed", "Speed of scanning the output location.", 0.0f, 100.0f, Unit::Hertz, 0.25f},
            {"position", "Position along bar that strike occurs.", 0.0f, 1.0f, Unit::Generic, 0.2f},
            {"strikeVelocity", "Normalized strike velocity", 0.0f, 1000.0f, Unit::Generic, 500.0f},
            {"strikeWidth", "Spatial width of strike.", 0.0f, 1.0f, Unit::Generic, 0.05f},
        });
        // The unit's own member must agree with the tree: 500 is also the value in the
        // strikeVelocity row above.
        EXPECT_EQ(unit->strikeVelocity, 500.0);
    }
    {
        SCOPED_TRACE("plucked string");
        auto unit = gentest::makeUnit<VLPluckedStringAudioUnit>(VLPluckedString::ComponentDescription());
        gentest::expectGeneratorTree(*unit, {
            {"frequency",
             "Variable frequency. Values less than the initial frequency  will be doubled until it is greater than that.",
             0.0f, 22000.0f, Unit::Hertz, 110.0f},
            {"amplitude", "Amplitude", 0.0f, 1.0f, Unit::Generic, 0.5f},
        });
    }
}

// The values passed to create differ from the defaults in the tables above, so a node that dropped
// an argument would show its default here and fail. Nothing is rendered before the kernels are
// read, which proves that creation itself sends the values.
TEST_F(ModelGraph, EachNodeRegistersItsGeneratorAndSendsItsValuesAtOnce) {
    auto tract = VLVocalTract::create(200.0, 0.3, 0.8, 0.9, 0.2);
    auto drip = VLDrip::create(20.0);
    // The first seven arguments are looked for in the kernel at addresses 0 to 6 below. The two
    // 9.0 values are not among them.
    auto bar = VLMetalBar::create(2.0, 3.0, 1.5, 0.5, 0.4, 700.0, 0.1, 9.0, 9.0);
    auto string = VLPluckedString::create(220.0, 0.8);
    const std::pair<const char*, AudioComponentDescription> descriptions[] = {
        {"vocw", VLVocalTract::ComponentDescription()}, {"drip", VLDrip::ComponentDescription()},
        {"mbar", VLMetalBar::ComponentDescription()}, {"pluk", VLPluckedString::ComponentDescription()}};
    for (const auto& [subtype, description] : descriptions)
        EXPECT_EQ(description, generatorComponentDescription(subtype)) << subtype;
    EXPECT_EQ(AUAudioUnit::registration(VLMetalBar::ComponentDescription())->name, "Local VLMetalBar");
    // The expected value is a float because the kernel holds floats: the double 0.9 given to
    // create is narrowed on the way, and comparing with 0.9 as a double would fail.
    EXPECT_EQ(tract->internalAU()->dsp()->getParameter(VLVocalTractParameters::tenseness), 0.9f);
    EXPECT_EQ(drip->internalAU()->dsp()->getParameter(VLDripParameters::intensity), 20.0f);
    // Just the intensity was given to create, so the amplitude has to stay at its default.
    EXPECT_EQ(drip->amplitude(), VLDrip::defaultAmplitude);
    // The order is that of create's arguments and also of the parameter addresses, so two swapped
    // addresses would fail here.
    const float sent[] = {2.0f, 3.0f, 1.5f, 0.5f, 0.4f, 700.0f, 0.1f};
    for (AUParameterAddress a = 0; a < 7; ++a) EXPECT_EQ(bar->internalAU()->dsp()->getParameter(a), sent[a]) << a;
    // These two getters have no parameter behind them and return null, so callers must check
    // before using the result.
    EXPECT_EQ(bar->stiffnessParameter(), nullptr);
    EXPECT_EQ(bar->highFrequencyDampingParameter(), nullptr);
    EXPECT_EQ(string->internalAU()->dsp()->getParameter(0), 220.0f);
    EXPECT_EQ(VLPluckedString::defaultLowestFrequency, 110.0);
    // The start state after creation differs by model: the drip already counts as started, the
    // vocal tract does not. That is why the next test excites the tract with start() and the
    // others with trigger().
    EXPECT_FALSE(tract->isStarted());
    EXPECT_TRUE(drip->isStarted());
}

// Every model goes through the same steps: connect, stop, prove silence, excite, then measure. The
// silence check comes first so that the sound measured later can be put down to the excitation.
TEST_F(ModelGraph, TriggersStartTheUnitsAndTheModelsSoundWithoutAllocating) {
    auto drip = VLDrip::create();
    auto bar = VLMetalBar::create();
    auto string = VLPluckedString::create(110.0, 0.5);
    auto tract = VLVocalTract::create(160.0, 0.5, 1.0, 0.6, 0.0);
    // The functions capture the local node pointers by reference, so the nodes must be declared
    // before the cases and outlive them.
    struct Case { const char* name; std::shared_ptr<VLNode> node; std::function<void()> excite, stop; };
    const Case cases[] = {
        {"drip", drip, [&] { drip->trigger(); }, [&] { drip->stop(); }},
        {"metal bar", bar, [&] { bar->trigger(); }, [&] { bar->stop(); }},
        {"plucked string", string, [&] { string->trigger(330.0, 0.9); }, [&] { string->stop(); }},
        {"vocal tract", tract, [&] { tract->start(); }, [&] { tract->stop(); }},
    };
    std::shared_ptr<AVAudioNode> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is halted and the last model unplugged before the next is connected, so a
        // ringing tail cannot leak into the next model's silence check.
        engine->stop();
        if (previous) engine->disconnectNodeOutput(previous);
        previous = c.node->outputNode();
        play(previous);
        // Stopping first matters for a node that is started by its creation, as the drip is. The
        // block that follows must then be exactly zero, not just quiet.
        c.stop();
        auto quiet = render(1024);
        for (int f = 0; f < 1024; ++f) ASSERT_EQ(quiet->floatChannelData()[0][f], 0.0f);
        // Opened before the excitation and read after the last render, so the first sounding
        // blocks are covered too. The vectors below grow in the meantime, and the expected count
        // of 0 means that this growth must not be counted.
        testkit::RenderAllocationWatch watch;
        c.excite();
        std::vector<float> left, right;
        // Four blocks of 1024 give 4096 frames in each channel.
        for (int i = 0; i < 4; ++i) append(render(1024), left, right);
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(left, right);
        EXPECT_GT(pmtest::peak(left, 0, left.size()), 1e-3f);
    }
    // The pitch and amplitude given to trigger(330, 0.9) must replace the 110 and 0.5 from
    // creation and be readable on the node afterwards.
    EXPECT_EQ(string->frequency(), 330.0);
    EXPECT_EQ(string->amplitude(), 0.9);
}

} // namespace
