/*
 * Drives a built-in effect through the public audio unit calls, with the limiter as the example.
 * Each test creates its own unit, then writes and reads parameters by id, scope and element, or
 * pulls audio through a renderer. Together they pin down the defaults, the clamping of writes, the
 * status codes for bad addresses, and the behaviour of rendering with and without bypass.
 */
#include "platform/avfaudio/BuiltInEffectUnit.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"
#include "platform/avfaudio/BuiltInEffects.hpp"
#include "support/AllocationCounter.hpp"
#include "support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const AudioComponentDescription kLimiter = platform::builtInEffectDescription(platform::fourCharCode("lmtr"));

// A fatal assertion can't be used in a function that returns a value, so a failed creation is
// recorded here and null still goes back to the caller.
std::shared_ptr<AVAudioUnitEffect> limiter() {
    auto effect = AVAudioUnitEffect::create(kLimiter);
    EXPECT_NE(effect, nullptr);
    return effect;
}

float read(const std::shared_ptr<AVAudioUnitEffect>& effect, AudioUnitParameterID id) {
    // Starts at a value far outside the ranges tested here, so a read that fails to fill it in
    // also fails the caller's comparison.
    AudioUnitParameterValue value = -12345.0f;
    EXPECT_EQ(AudioUnitGetParameter(effect->audioUnit(), id, kAudioUnitScope_Global, 0, &value), noErr);
    return value;
}

TEST(BuiltInEffectUnit, IsMadeFromItsPlatformDescriptionWithItsDefaults) {
    auto effect = limiter();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->auAudioUnit()->componentDescription(), kLimiter);
    EXPECT_FLOAT_EQ(read(effect, 0), 0.012f);
    EXPECT_FLOAT_EQ(read(effect, 1), 0.024f);
    EXPECT_FLOAT_EQ(read(effect, 2), 0.0f);
}

TEST(BuiltInEffectUnit, ClampsWritesToTheRangeAndIgnoresNaN) {
    struct Case {
        const char* name;
        AudioUnitParameterID id;
        float written;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The order matters, because one unit serves all the cases: the NaN write must leave the -40
    // stored by the minus infinite case just before it. NaN is still answered with noErr, as the
    // loop expects that status for each write.
    const Case cases[] = {
        {"inside", 0, 0.02f, 0.02f},        {"below", 0, 0.0f, 0.001f},  {"above", 1, 1.0f, 0.06f},
        {"infinite", 2, inf, 40.0f},        {"minus infinite", 2, -inf, -40.0f},
        {"nan keeps", 2, std::nanf(""), -40.0f},
    };
    auto effect = limiter();
    for (const auto& c : cases) {
        EXPECT_EQ(AudioUnitSetParameter(effect->audioUnit(), c.id, kAudioUnitScope_Global, 0, c.written, 0), noErr)
            << c.name;
        EXPECT_FLOAT_EQ(read(effect, c.id), c.stored) << c.name;
    }
}

TEST(BuiltInEffectUnit, RefusesUnknownIdsScopesAndElementsLeavingTheValue) {
    struct Case {
        const char* name;
        AudioUnitParameterID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus status;
    };
    const Case cases[] = {
        {"unknown id", 77, kAudioUnitScope_Global, 0, AUStatus::invalidParameter},
        {"input scope", 0, kAudioUnitScope_Input, 0, AUStatus::invalidScope},
        {"element 1", 0, kAudioUnitScope_Global, 1, AUStatus::invalidElement},
    };
    auto effect = limiter();
    for (const auto& c : cases) {
        // 0.02 is a value parameter 0 accepts, so a refusal can come only from the address.
        EXPECT_EQ(AudioUnitSetParameter(effect->audioUnit(), c.id, c.scope, c.element, 0.02f, 0), c.status) << c.name;
        // A refused read must leave the caller's variable as it was, and 7 shows whether it did.
        AudioUnitParameterValue value = 7.0f;
        EXPECT_EQ(AudioUnitGetParameter(effect->audioUnit(), c.id, c.scope, c.element, &value), c.status) << c.name;
        EXPECT_EQ(value, 7.0f) << c.name;
    }
    EXPECT_FLOAT_EQ(read(effect, 0), 0.012f);
}

TEST(BuiltInEffectUnit, BypassCopiesTheInputAndRendersWithoutAllocating) {
    auto effect = limiter();
    auto& unit = *effect->auAudioUnit();
    // Both channels peak above full scale, at 3 and 2, so the limiter has work to do.
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t c, std::int64_t f) {
        return (c == 0 ? 3.0f : -2.0f) * std::sin(0.01f * static_cast<float>(f));
    });
    // Created after the unit and renderer are set up, so their own allocations aren't counted.
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_EQ(watch.allocations(), 0u);
    for (float s : renderer.output(0)) ASSERT_LE(std::fabs(s), 1.0f);

    effect->setBypass(true);
    ASSERT_EQ(renderer.render(64), noErr);
    const auto& left = renderer.output(0);
    // These are frames 2048 to 2111, where the source runs between about 2.3 and 3. Limited output
    // would stay within 1, so a match shows that the limiter is out of the path and adds no delay.
    for (std::size_t f = left.size() - 64; f < left.size(); ++f)
        ASSERT_FLOAT_EQ(left[f], 3.0f * std::sin(0.01f * static_cast<float>(f)));
}

} // namespace
