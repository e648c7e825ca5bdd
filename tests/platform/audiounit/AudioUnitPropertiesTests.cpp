/*
 * Checks the property calls on a unit that adds nothing of its own: what the info call says about
 * size and writability, how reads and writes treat the size passed in, and when listeners are
 * called. The listener is a plain function, so it reports into a struct handed over as its context
 * pointer, and the test reads that struct after each step.
 */
#include "platform/audiounit/AudioUnitProperties.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Overrides nothing, so each answer in these tests comes from AUAudioUnit itself.
class PlainUnit : public AUAudioUnit {
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
};

std::shared_ptr<AUAudioUnit> plainUnit() {
    return *AUAudioUnit::make<PlainUnit>(AudioComponentDescription{}, 0);
}

// Holds the count of calls and the arguments of the latest one. It has to stay alive as long as
// the listener is registered with its address.
struct Heard {
    int calls = 0;
    AudioUnit unit = nullptr;
    AudioUnitPropertyID id = 0;
};

// The context must be the Heard given at registration, since the cast cannot check it.
void listen(void* context, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    auto* heard = static_cast<Heard*>(context);
    ++heard->calls;
    heard->unit = unit;
    heard->id = id;
}

TEST(AudioUnitProperties, InfoGetAndSetFollowEachPropertysSizeAndWritability) {
    auto unit = plainUnit();
    AudioUnit handle = unit->audioUnit();
    struct Case { const char* name; AudioUnitPropertyID id; AudioUnitScope scope; OSStatus status; std::uint32_t size;
                  bool writable; };
    const Case cases[] = {
        {"maximum frames", kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, noErr, 4, true},
        {"bypass", kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, noErr, 4, true},
        {"latency", kAudioUnitProperty_Latency, kAudioUnitScope_Global, noErr, 8, false},
        {"unknown property", 9999, kAudioUnitScope_Global, AUStatus::invalidProperty, 0, false},
        {"other scope", kAudioUnitProperty_Latency, kAudioUnitScope_Input, AUStatus::invalidScope, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at the values that the refused cases expect, so those cases fail if a
        // refusal reports a size or a writable property.
        std::uint32_t size = 0;
        bool writable = false;
        EXPECT_EQ(AudioUnitGetPropertyInfo(handle, c.id, c.scope, 0, &size, &writable), c.status);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(writable, c.writable);
    }
    std::uint32_t frames = 256;
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &frames, 4), noErr);
    EXPECT_EQ(unit->maximumFramesToRender(), 256u);
    // Eight bytes for a four-byte property are refused, not cut down. The 256 read back at the end
    // shows that the refused write left the earlier value alone.
    std::uint64_t tooLarge = 1;
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &tooLarge, 8),
              AUStatus::paramErr);
    // The size is right for the latency, so only the missing writability can be the reason for the
    // refusal.
    double latency = 0;
    EXPECT_EQ(AudioUnitSetProperty(handle, kAudioUnitProperty_Latency, 0, 0, &latency, 8),
              AUStatus::propertyNotWritable);
    std::uint32_t read = 0;
    std::uint32_t room = 2; // too small for the value: refused, nothing written
    EXPECT_EQ(AudioUnitGetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &read, &room),
              AUStatus::paramErr);
    EXPECT_EQ(read, 0u);
    // The size goes in by pointer, so it is set afresh before the read that should succeed.
    room = 4;
    EXPECT_EQ(AudioUnitGetProperty(handle, kAudioUnitProperty_MaximumFramesPerSlice, 0, 0, &read, &room), noErr);
    EXPECT_EQ(read, 256u);
}

TEST(AudioUnitProperties, ListenersHearChangesWithTheUnitAndPropertyUntilRemoved) {
    auto unit = plainUnit();
    AudioUnit handle = unit->audioUnit();
    Heard heard;
    ASSERT_EQ(AudioUnitAddPropertyListener(handle, kAudioUnitProperty_BypassEffect, &listen, &heard), noErr);
    EXPECT_EQ(AudioUnitAddPropertyListener(handle, 9999, &listen, &heard), AUStatus::invalidProperty);
    std::uint32_t on = 1;
    AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, 0, 0, &on, 4);
    // Counted right after the set, with no waiting: the listener runs before AudioUnitSetProperty
    // returns. The refused registration for 9999 adds no call.
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.unit, handle);
    EXPECT_EQ(heard.id, kAudioUnitProperty_BypassEffect);
    EXPECT_TRUE(unit->shouldBypassEffect());
    EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(handle, kAudioUnitProperty_BypassEffect, &listen, &heard),
              noErr);
    // The first removal used up the registration, so the same property, function and context no
    // longer match anything.
    EXPECT_NE(AudioUnitRemovePropertyListenerWithUserData(handle, kAudioUnitProperty_BypassEffect, &listen, &heard),
              noErr);
    AudioUnitSetProperty(handle, kAudioUnitProperty_BypassEffect, 0, 0, &on, 4);
    EXPECT_EQ(heard.calls, 1);
}

} // namespace
