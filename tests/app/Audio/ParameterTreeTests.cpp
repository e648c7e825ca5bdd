/*
 * Checks the parameter tree a host sees and the path an assignment takes through it: the value is
 * clamped or refused, applied to the engine, then announced as a notification that the fixture
 * collects in seen. Off the render thread the announcement is there as soon as setValue returns.
 * On the render thread, notifications and log lines wait in a deferred queue until clock->advance
 * pumps it, which is why those tests advance the clock before they look. Tests clear seen before
 * the assignments they count.
 */
#include "ConductorFixture.hpp"

#include "support/AllocationCounter.hpp"
#include "support/Waiting.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using P = BaseParameter;
using ParameterTree = ConductorFixture;

// Neither value can be clamped into a meaningful setting, so the tests expect a refusal instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Dereferences the lookup without a check, so the parameter must be one the conductor holds;
// P::empty gives a null pointer.
AUParameter& hostParameter(Conductor& conductor, BaseParameter parameter) { return *conductor.parameter(parameter)->param; }

TEST_P(ParameterTree, TheHostSees108ParametersInHostOrderWithTheirAddressesAndRanges) {
    // The list has four blocks: these 58 parameters, 16 step offsets from index 58, 16 step
    // toggles from 74, and the 18 of the tail from 90, which makes 108. Inserting a parameter
    // shifts the start of the blocks behind it.
    const std::vector<P> order{
        P::mainVolume,       P::layerMix,         P::cutoff,           P::resonance,        P::limiterAmount,
        P::delayEnable,      P::delayTime,        P::delayFeedback,    P::delayMix,         P::monoEnable,
        P::glideTime,        P::verbEnable,       P::verbSize,         P::verbLoCut,        P::verbMix,
        P::autopanRate,      P::autopanDepth,     P::layer1Volume,     P::layer2Volume,     P::layer1OscMode,
        P::layer2OscMode,    P::seqEnable,        P::seqGate,          P::seqDivision,      P::seqTotalSteps,
        P::seqDestination,   P::attack,           P::decay,            P::sustain,          P::release,
        P::adsrLinkEnable,   P::attack2,          P::decay2,           P::sustain2,         P::release2,
        P::phaserEnable,     P::phaserSpeed,      P::phaserFeedback,   P::phaserNotch,      P::layer1Semi,
        P::layer2Semi,       P::layer1Detune,     P::layer2Detune,     P::layer1Pan,        P::layer2Pan,
        P::layer1PWM,        P::layer2PWM,        P::layer2HighPass,   P::layer1Waveform,   P::layer2Waveform,
        P::tremoloRate,      P::tremoloDepth,     P::crushEnable,      P::crushAmount,      P::distortionEnable,
        P::distortionAmount, P::layer1Sound,      P::layer2Sound};
    const auto& all = conductor->allParameters();
    // An assertion that ends the test, because the loops below index up to 107 without a check of
    // their own.
    ASSERT_EQ(all.size(), 108u);
    EXPECT_EQ(&all, &conductor->allParameters()) << "built once";
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(all[i]->baseParameter, order[i]) << i;
    for (int n = 0; n < 16; ++n) {
        // Ties the position in the list to consecutive raw values: the offset of step n + 1 sits
        // at 58 + n and has the raw value of the first offset plus n.
        EXPECT_EQ(rawValue(all[58 + n]->baseParameter), rawValue(P::seqStep1Offset) + n);
        EXPECT_EQ(rawValue(all[74 + n]->baseParameter), rawValue(P::seqStep1Toggle) + n);
    }
    const std::vector<P> tail{P::modwheelDestination, P::lfo1Dest1Param, P::lfo1Dest1BaseValue, P::lfo1Rate,
                              P::lfo1Amount,          P::lfo1Waveform,   P::lfo2Dest1Param,     P::lfo2Dest1BaseValue,
                              P::lfo2Dest2Param,      P::lfo2Dest2BaseValue, P::lfo2Rate,       P::lfo2Amount,
                              P::lfo2Waveform,        P::lfo2Mode,       P::globalBend,         P::lfoSnapbackEnable,
                              P::lfo1Enable,          P::lfo2Enable};
    for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(all[90 + i]->baseParameter, tail[i]) << 90 + i;

    const auto children = conductor->parameterTree->children();
    ASSERT_EQ(children.size(), 108u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& p = *all[i];
        // Compares pointers: the tree must hold the very objects the conductor holds, so that
        // setting one through either route reaches the same observer.
        EXPECT_EQ(children[i], p.param) << i;
        EXPECT_EQ(p.param->address(), static_cast<AUParameterAddress>(rawValue(p.baseParameter)));
        EXPECT_EQ(p.param->identifier(), hostIdentifier(p.baseParameter));
        EXPECT_EQ(p.param->displayName(), displayName(p.baseParameter));
        EXPECT_EQ(p.instrumentID, conductor->instrument->uid);
        // The two sound parameters advertise an index range up to 10000. The LFO destinations are
        // indexes too, yet they advertise a maximum of 1 while the clamping lets them carry up to
        // 44, so the advertised range is not the clamping range.
        const bool sound = p.baseParameter == P::layer1Sound || p.baseParameter == P::layer2Sound;
        EXPECT_EQ(p.param->maxValue(), sound ? 10000.0f : 1.0f) << p.param->identifier();
        EXPECT_EQ(p.param->unit(), sound ? AudioUnitParameterUnit::Indexed : AudioUnitParameterUnit::Generic);
    }
    // These addresses are gaps in the numbering, and a lookup must give null instead of a
    // neighbouring parameter.
    for (const AUParameterAddress absent : {20, 23, 56, 111})
        EXPECT_EQ(conductor->parameterTree->parameterWithAddress(absent), nullptr) << absent;
    // The conductor can look these three up although they are missing from the 108 above, so being
    // held and being shown to the host are separate things.
    for (const P held : {P::highPass, P::legatoEnable, P::crushBitRate}) EXPECT_NE(conductor->parameter(held), nullptr);
    EXPECT_EQ(conductor->parameter(P::empty), nullptr);
}

TEST_P(ParameterTree, EveryAssignmentAppliesAndPostsOneNotificationByItsBareIdentifier) {
    for (const P parameter : {P::cutoff, P::mainVolume, P::lfo2Rate}) {
        seen.clear();
        hostParameter(*conductor, parameter).setValue(0.25f);
        hostParameter(*conductor, parameter).setValue(0.25f); // unchanged values run the observer too
        // Two assignments must give exactly two entries: neither merged because the value is
        // equal, nor doubled.
        ASSERT_EQ(seen.size(), 2u) << identifier(parameter);
        for (auto& s : seen) {
            // The name is identifier(), not the hostIdentifier() that the tree's parameter
            // carries; listeners match on the former.
            EXPECT_EQ(s.name, identifier(parameter));
            EXPECT_EQ(std::any_cast<std::string>(s.object), conductor->instrument->uid);
            // any_cast needs the exact stored type, so a value posted as double would throw here
            // instead of being converted.
            EXPECT_EQ(std::any_cast<float>(s.userInfo["normalized"]), 0.25f);
            EXPECT_EQ(std::any_cast<BaseParameter>(s.userInfo["param"]), parameter);
        }
        EXPECT_NEAR(hostParameter(*conductor, parameter).value(), 0.25f, 1e-6) << identifier(parameter);
    }
}

TEST_P(ParameterTree, OutsideValuesAreClampedToWhatEachParameterMayCarry) {
    struct Case {
        P parameter;
        float value;
        float readBack;
    };
    // Normalised parameters are held to 0 to 1 and LFO destinations to 0 to 44, so 60 becomes 44
    // while 2 passes unchanged. mainVolume appears twice, and its second row leaves it at 0 for
    // the engine checks after the loop.
    const Case cases[] = {
        {P::mainVolume, 1.5f, 1.0f},      {P::mainVolume, -3.0f, 0.0f},     {P::layer1Volume, 7.0f, 1.0f},
        {P::seqTotalSteps, 3.0f, 1.0f},   {P::seqDivision, -1.0f, 0.0f},    {P::lfo1Rate, 2.0f, 1.0f},
        {P::delayTime, 1.7f, 1.0f},       {P::lfo2Dest1Param, 60.0f, 44.0f}, {P::lfo2Dest2Param, 2.0f, 2.0f},
        {P::lfo1Dest1Param, -4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        seen.clear();
        hostParameter(*conductor, c.parameter).setValue(c.value);
        EXPECT_FLOAT_EQ(hostParameter(*conductor, c.parameter).value(), c.readBack) << identifier(c.parameter);
        ASSERT_EQ(seen.size(), 1u);
        // The notification must carry the clamped value, not the one that was passed in, or a
        // listener would show a setting the engine does not have.
        EXPECT_FLOAT_EQ(std::any_cast<float>(seen[0].userInfo["normalized"]), c.readBack) << identifier(c.parameter);
    }
    // The same clamping seen from the engine: index 44 stands for crushAmount, a total-steps value
    // of 1 gives 1 + 15 = 16 steps, and the full layer volume is 8.
    EXPECT_EQ(conductor->instrument->lfo2Dest1Param, P::crushAmount);
    EXPECT_EQ(conductor->instrument->seq.steps, 16.0);
    EXPECT_DOUBLE_EQ(conductor->instrument->core->sampler1->masterVolume(), 8.0);
    EXPECT_DOUBLE_EQ(conductor->instrument->masterAttenuator->volume(), 0.0);
}

TEST_P(ParameterTree, NaNAndInfinityAreRefusedWithALoggedErrorAndTheEngineKeepsItsValue) {
    platform::CapturedLog log;
    hostParameter(*conductor, P::cutoff).setValue(0.5f);
    // Taken after a valid assignment, so the comparison below is with a value known to have
    // reached the filter.
    const double cutoff = conductor->instrument->filter->cutoffFrequency();
    for (const float bad : {kNaN, kInfinity, -kInfinity}) {
        seen.clear();
        hostParameter(*conductor, P::cutoff).setValue(bad);
        EXPECT_EQ(conductor->instrument->filter->cutoffFrequency(), cutoff);
        EXPECT_NEAR(hostParameter(*conductor, P::cutoff).value(), 0.5f, 1e-6);
        EXPECT_TRUE(seen.empty()) << "a refused value is not announced";
    }
    EXPECT_TRUE(testkit::waitForLogLine(log, "pixtorncutoff, which is not a finite number"));

    // From the render thread the refusal travels through the deferred queue.
    log.clear();
    {
        platform::RenderThreadScope render;
        hostParameter(*conductor, P::mainVolume).setValue(kNaN);
    }
    // Nothing may be logged while the value is being set on the render thread; the line appears
    // after the queue is pumped.
    EXPECT_TRUE(log.messages().empty());
    clock->advance(0.01);
    EXPECT_TRUE(testkit::waitForLogLine(log, "pixtornvolumeControl, which is not a finite number"));
    // The main volume was not set in this test, so it still has its starting 0.777, which the
    // attenuator scales by 1.2 to 0.9324.
    EXPECT_NEAR(conductor->instrument->masterAttenuator->volume(), 0.777 * 1.2, 1e-6);
}

TEST_P(ParameterTree, TheStringCallbackGivesTheCataloguesValueTextOrThreeDecimals) {
    AUParameter& cutoff = hostParameter(*conductor, P::cutoff);
    const float one = 1.0f, half = 0.5f, sound = 206.0f;
    // Catalogue texts show engine units with two decimals: the cutoff at 1 is 20000.00, and a
    // semitone value of 0.5 is -12 + 24 * 0.5 = 0.00.
    EXPECT_EQ(cutoff.stringFromValue(&one), "20000.00");
    EXPECT_EQ(hostParameter(*conductor, P::layer1Semi).stringFromValue(&half), "0.00");
    EXPECT_EQ(hostParameter(*conductor, P::layer1Sound).stringFromValue(&sound), "206.00");
    // With a null pointer the text falls back to zero in the three-decimal form.
    EXPECT_EQ(cutoff.stringFromValue(nullptr), "0.000");
    const auto stranger = AUParameterTree::createParameterWithIdentifier(
        "stranger", "Stranger", 500, 0, 1, AudioUnitParameterUnit::Generic, std::nullopt, 0, {}, {});
    const float value = 0.1234f;
    // The stranger is not part of the tree, so the tree's callback is called directly with it.
    EXPECT_EQ(conductor->parameterTree->implementorStringFromValueCallback()(*stranger, &value), "0.123");
}

TEST_P(ParameterTree, ParametersOutsideTheCatalogueChangeNothing) {
    const auto stranger = AUParameterTree::createParameterWithIdentifier(
        "pixtorn---", "---", 111, 0, 1, AudioUnitParameterUnit::Generic, std::nullopt, 0, {}, {});
    const double volume = conductor->instrument->masterAttenuator->volume();
    // Had the stranger been taken for the main volume, 0.1 would have set the attenuator to 0.12.
    conductor->applyParameterValue(*stranger, 0.1f);
    EXPECT_EQ(conductor->instrument->masterAttenuator->volume(), volume);
    EXPECT_EQ(conductor->parameterValue(*stranger), 0.0f);
    // A foreign object with a host identifier stands for that parameter.
    const auto twin = AUParameterTree::createParameterWithIdentifier(
        "pixtornvolumeControl", "Volume", 0, 0, 1, AudioUnitParameterUnit::Generic, std::nullopt, 0, {}, {});
    conductor->applyParameterValue(*twin, 0.5f);
    // The twin is a separate object, yet 0.5 reaches the engine as 0.5 * 1.2 = 0.6.
    EXPECT_NEAR(conductor->instrument->masterAttenuator->volume(), 0.6, 1e-9);
}

TEST_P(ParameterTree, ApplyingEveryHostParameterOnTheRenderThreadAllocatesNothing) {
    const float values[] = {0.0f, 0.37f, 1.0f, 0.5f};
    // Warm-up off the render thread, so lazily built state exists.
    for (const auto& parameter : conductor->allParameters())
        for (const float v : values) parameter->param->setValue(v);
    // Starts after the warm-up, so that allocations made there are not counted.
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope render;
        for (const auto& parameter : conductor->allParameters())
            for (const float v : values) parameter->param->setValue(v);
        // Reading is part of the promise too, since a value is computed back from the engine.
        for (const auto& parameter : conductor->allParameters()) (void)parameter->param->value();
    }
    EXPECT_EQ(watch.allocations(), 0u);
    // Freeing memory is as unwelcome on the render thread as allocating it, so both counts must be
    // zero.
    EXPECT_EQ(watch.releases(), 0u);
    // The notifications arrive once the deferred queue is pumped on the main thread.
    seen.clear();
    // seen was emptied just before, so what arrives now was queued by the render pass and not by
    // the warm-up.
    clock->advance(0.01);
    EXPECT_FALSE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, ParameterTree, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
