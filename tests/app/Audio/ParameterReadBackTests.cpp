/*
 * Writes values through the host's parameter objects and compares what reads back with a separate
 * model of the rounding and switching in between. The grid test walks the conductor's list and
 * asks expectedReadBack for the normalised parameters, while index parameters must return their
 * value unchanged. The fixed cases repeat the notable results as literals, so a mistake in the
 * model cannot hide there. The suite runs once per deliverable.
 */
#include "ConductorFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = BaseParameter;
using ReadBack = ConductorFixture;

// Both ends count, and the sixteen step parameters must have consecutive raw values for this to
// select them.
bool inRange(P p, P first, P last) { return rawValue(p) >= rawValue(first) && rawValue(p) <= rawValue(last); }

// What a host reads after setting u: u itself, up to the rounding, quantisation and switch
// thresholds of the parameter's application.
double expectedReadBack(P p, double u) {
    // Switches differ in threshold: at 0.1 monoEnable reads 1 but verbEnable reads 0, and an
    // oscillator mode stays 0 until u reaches 1. Stepped values go to engine units and back: 0.48
    // steps gives round(8.2) = 8, which reads 7/15.
    switch (p) {
    case P::monoEnable:
    case P::seqEnable:
    case P::lfo1Enable:
    case P::lfo2Enable:
    case P::lfoSnapbackEnable: return u > 0 ? 1 : 0;
    case P::verbEnable:
    case P::delayEnable:
    case P::phaserEnable:
    case P::crushEnable: return std::round(u);
    case P::layer1OscMode:
    case P::layer2OscMode: return u < 1 ? 0 : 1;
    case P::layer1Semi:
    case P::layer2Semi: return (std::round(-12 + 24 * u) + 12) / 24;
    case P::seqTotalSteps: return (std::round(1 + 15 * u) - 1) / 15;
    case P::seqDivision: return std::round(u * 16) / 16;
    case P::modwheelDestination: return std::trunc(3 * u) / 3;
    case P::layer1Waveform:
    case P::layer2Waveform: return std::trunc(4 * u) / 4;
    case P::lfo1Waveform:
    case P::lfo2Waveform: return std::trunc(3 * u) / 3;
    case P::lfo2Mode: return std::trunc(2 * u) / 2;
    default: break;
    }
    if (inRange(p, P::seqStep1Offset, P::seqStep16Offset)) return (std::round(-24 + 48 * u) + 24) / 48;
    if (inRange(p, P::seqStep1Toggle, P::seqStep16Toggle)) return std::round(u);
    return u;
}

TEST_P(ReadBack, EveryHostParameterReadsBackWhatWasSetOverAGrid) {
    const float grid[] = {0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.52f, 0.75f, 0.9f, 0.99f, 1.0f};
    // 2.5 shows that an index is not truncated on its way through.
    const float indexes[] = {0.0f, 1.0f, 2.0f, 2.5f, 44.0f};
    for (const auto& parameter : conductor->allParameters()) {
        const P p = parameter->baseParameter;
        AUParameter& host = *parameter->param;
        if (p == P::layer1Sound || p == P::layer2Sound) continue; // the sound test covers them
        if (!isNormalized(p)) {
            for (const float index : indexes) {
                host.setValue(index);
                EXPECT_EQ(host.value(), index) << identifier(p);
            }
        } else {
            for (const float u : grid) {
                host.setValue(u);
                EXPECT_NEAR(host.value(), expectedReadBack(p, u), 2e-5) << identifier(p) << " at " << u;
            }
        }
        // Back to the default, so that a switch or LFO left on cannot disturb the parameters that
        // follow.
        host.setValue(defaultValue(p));
    }
}

TEST_P(ReadBack, CasesWhoseReadBackDiffersFromTheValueSet) {
    struct Case {
        P parameter;
        float set;
        float readBack;
        double tolerance;
    };
    const Case cases[] = {
        {P::cutoff, 0.5f, 0.5f, 1e-6},        {P::layer1Semi, 0.52f, 0.5f, 0},
        {P::seqDivision, 0.72f, 0.75f, 0},    {P::seqTotalSteps, 0.48f, 7.0f / 15.0f, 1e-6},
        {P::verbEnable, 0.4f, 0.0f, 0},       {P::layer1OscMode, 1.0f, 1.0f, 0},
        {P::layer1OscMode, 0.99f, 0.0f, 0},   {P::lfo2Dest1Param, 2.0f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        AUParameter& host = *conductor->parameter(c.parameter)->param;
        host.setValue(c.set);
        EXPECT_NEAR(host.value(), c.readBack, c.tolerance) << identifier(c.parameter);
    }
    // highPass is held by the conductor but reads 0 before and after a value is applied.
    EXPECT_EQ(conductor->parameterValue(*conductor->parameter(P::highPass)->param), 0.0f);
    conductor->applyParameterValue(P::highPass, 0.7f);
    EXPECT_EQ(conductor->parameterValue(*conductor->parameter(P::highPass)->param), 0.0f);
    // A layer without a sound reads 0.
    conductor->instrument->core->layer1SFZ.reset();
    EXPECT_EQ(conductor->parameter(P::layer1Sound)->param->value(), 0.0f);
}

TEST_P(ReadBack, AReleaseTheSequencerShortensStillReadsAsSet) {
    // The release goes first, so that enabling the sequencer has a set value to shorten.
    conductor->parameter(P::release)->param->setValue(0.6f);
    conductor->parameter(P::seqGate)->param->setValue(0.5f);
    conductor->parameter(P::seqEnable)->param->setValue(1.0f);
    EXPECT_DOUBLE_EQ(conductor->instrument->core->sampler1->releaseDuration(), 0.01);
    // sampler1 now holds 0.01, so this reading cannot be a plain conversion of its duration.
    EXPECT_NEAR(conductor->parameter(P::release)->param->value(), 0.6f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, ReadBack, testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

} // namespace
