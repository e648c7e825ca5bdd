/*
 * Checks what an InstrumentParameter makes of a BaseParameter and a value: the platform parameter
 * in param, with its identifier, name, range, unit and flags, and what happens when
 * makeAUParameter builds it again.
 */
#include "app/presets/InstrumentParameter.hpp"

#include <gtest/gtest.h>

TEST(InstrumentParameter, MakesItsPlatformParameterFromTheCatalogue) {
    struct Case {
        BaseParameter parameter;
        float value;
        const char* identifier;
        const char* name;
        float maximum;
        AudioUnitParameterUnit unit;
    };
    // The rows cover both kinds of parameter: sounds are indexed and run to 10000, the others are
    // generic and run to 1. Identifiers need not follow the enumerator names, as lfo2Rate is
    // "pixtornlfoRate" and mainVolume is "pixtornvolumeControl".
    const Case cases[] = {
        {BaseParameter::mainVolume, 0.6f, "pixtornvolumeControl", "Volume", 1, AudioUnitParameterUnit::Generic},
        {BaseParameter::layer1Sound, 206, "pixtornlayer1Sound", "Layer 1 Sound", 10000, AudioUnitParameterUnit::Indexed},
        {BaseParameter::layer2Sound, 74, "pixtornlayer2Sound", "Layer 2 Sound", 10000, AudioUnitParameterUnit::Indexed},
        {BaseParameter::delayEnable, 1, "pixtorndelayEnable", "Delay Enable", 1, AudioUnitParameterUnit::Generic},
        {BaseParameter::lfo2Rate, 0.25f, "pixtornlfoRate", "LFO Rate", 1, AudioUnitParameterUnit::Generic},
    };
    for (const Case& c : cases) {
        const InstrumentParameter parameter(c.parameter, c.value);
        // Stops here on null, since the lines below dereference param.
        ASSERT_NE(parameter.param, nullptr);
        EXPECT_EQ(parameter.identifier(), c.identifier);
        EXPECT_EQ(parameter.param->identifier(), c.identifier);
        EXPECT_EQ(parameter.param->displayName(), c.name);
        // The address is the enumerator's raw value, so renumbering BaseParameter changes the
        // addresses too.
        EXPECT_EQ(parameter.param->address(), static_cast<AUParameterAddress>(rawValue(c.parameter)));
        EXPECT_EQ(parameter.param->minValue(), 0.0f) << c.identifier;
        EXPECT_EQ(parameter.param->maxValue(), c.maximum) << c.identifier;
        EXPECT_EQ(parameter.param->unit(), c.unit) << c.identifier;
        EXPECT_EQ(parameter.param->flags(), kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                                                kAudioUnitParameterFlag_CanRamp);
        EXPECT_EQ(parameter.param->value(), c.value) << c.identifier;
        EXPECT_EQ(parameter.identifierPrefix, "pixtorn");
        EXPECT_TRUE(parameter.instrumentID.empty());
        EXPECT_TRUE(parameter.midiControllers.empty());
        EXPECT_FALSE(parameter.defaultOverride.has_value());
    }
}

TEST(InstrumentParameter, RemakingThePlatformParameterReplacesItWithTheNewValue) {
    InstrumentParameter parameter(BaseParameter::cutoff, 0.6f);
    // Kept so that both objects can be compared after the remake. The old one is replaced and not
    // updated: it still reads 0.6 while the new one reads 0.25.
    const auto old = parameter.param;
    parameter.makeAUParameter(0.25f);
    EXPECT_NE(parameter.param, old);
    EXPECT_EQ(parameter.param->value(), 0.25f);
    EXPECT_EQ(old->value(), 0.6f);
}
