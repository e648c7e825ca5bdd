/*
 * Exercises the typed property calls and the listener registration against a bare in-process audio
 * unit. Values go in through setValue and come back through getValue, with failures arriving as an
 * Error that carries the status code. Listener closures are registered for one property, fire when
 * it is set, and stay registered until removed with an equal record. The listener test also reads
 * the log, so it turns logging on first and puts the setting back at the end.
 */
#include "framework/Common/Internals/AudioUnitPropertyHelpers.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

namespace {

// Adds no behaviour to the base class, so the tests see only the properties AUAudioUnit offers by
// itself.
class PlainUnit : public AUAudioUnit {
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
};

std::shared_ptr<AUAudioUnit> plainUnit() { return *AUAudioUnit::make<PlainUnit>(AudioComponentDescription{}, 0); }

bool logged(const platform::CapturedLog& log, const std::string& text) {
    for (const auto& m : log.messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

TEST(AudioUnitPropertyHelpers, CheckTurnsNonZeroStatusesIntoStatusErrors) {
    EXPECT_TRUE(check(noErr));
    auto failed = check(-50);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, NSOSStatusErrorDomain);
    EXPECT_EQ(failed.error().code, -50);
}

TEST(AudioUnitPropertyHelpers, TypedAccessUsesTheReportedSizeAndRefusesMismatches) {
    auto unit = plainUnit();
    AudioUnit handle = unit->audioUnit();
    ASSERT_TRUE(setValue<std::uint32_t>(handle, 1024u, kAudioUnitProperty_MaximumFramesPerSlice));
    EXPECT_EQ(getValue<std::uint32_t>(handle, kAudioUnitProperty_MaximumFramesPerSlice).value(), 1024u);
    EXPECT_EQ(getValue<double>(handle, kAudioUnitProperty_Latency).value(), 0.0);
    struct Case { const char* name; std::expected<void, Error> result; std::int64_t code; };
    // The set calls run while this array is built, before the loop looks at a result. Size is
    // checked ahead of write access: a two-byte value for the read-only latency gives -50, while a
    // double of the right size gets as far as -10865.
    const Case cases[] = {
        {"a value larger than the property", setValue<std::uint64_t>(handle, 5, kAudioUnitProperty_MaximumFramesPerSlice), -50},
        {"a value smaller than the property", setValue<std::uint16_t>(handle, 5, kAudioUnitProperty_Latency), -50},
        {"an unsupported property", setValue<std::uint32_t>(handle, 5, 4242), -10879},
        {"a read-only property", setValue<double>(handle, 1.0, kAudioUnitProperty_Latency), -10865},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result);
        EXPECT_EQ(c.result.error().code, c.code);
    }
    EXPECT_EQ(getValue<std::uint32_t>(handle, 4242).error().code, -10879) << "the info call fails first";
    EXPECT_EQ(getValue<std::uint16_t>(handle, kAudioUnitProperty_MaximumFramesPerSlice).error().code, -50);
    // The refused eight-byte write must not have touched the value set at the start.
    EXPECT_EQ(unit->maximumFramesToRender(), 1024u);
}

TEST(AudioUnitPropertyHelpers, ListenerClosuresHearTheUnitAndPropertyAndOutliveTheirRecord) {
    const bool wasLogging = VLSettings::enableLogging();
    VLSettings::setEnableLogging(true);
    auto unit = plainUnit();
    AudioUnit handle = unit->audioUnit();
    int calls = 0;
    AudioUnit heardUnit = nullptr;
    AudioUnitPropertyID heardID = 0;
    auto listener = std::make_unique<AudioUnitPropertyListener>([&](AudioUnit u, AudioUnitPropertyID id) {
        ++calls;
        heardUnit = u;
        heardID = id;
    });
    ASSERT_TRUE(addListener(handle, *listener, kAudioUnitProperty_BypassEffect));
    // The copy is taken before the original is destroyed because removal later needs a record that
    // stands for the same registration.
    const AudioUnitPropertyListener copy = *listener;
    listener.reset(); // the registration keeps the closure alive
    ASSERT_TRUE(setValue<std::uint32_t>(handle, 1u, kAudioUnitProperty_BypassEffect));
    // The count is read straight after setValue with no waiting, so the listener has to run before
    // that call returns.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heardUnit, handle);
    EXPECT_EQ(heardID, kAudioUnitProperty_BypassEffect);

    platform::CapturedLog log;
    auto refused = addListener(handle, copy, 4242);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(logged(log, "Error Adding Property Listener"));
    removeListener(handle, copy, kAudioUnitProperty_BypassEffect);
    removeListener(handle, copy, kAudioUnitProperty_BypassEffect); // never added now: logged only
    EXPECT_TRUE(logged(log, "Error Removing Property Listener"));
    // The value really changes here, from 1 to 0, so an unchanged count shows that the listener is
    // gone.
    ASSERT_TRUE(setValue<std::uint32_t>(handle, 0u, kAudioUnitProperty_BypassEffect));
    EXPECT_EQ(calls, 1);
    VLSettings::setEnableLogging(wasLogging);
}

} // namespace
