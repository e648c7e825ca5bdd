/*
 * Creates and destroys the virtual endpoints of a MIDI client and checks them from outside,
 * through the MIDI service's own properties and endpoint counts. Incoming traffic is injected on
 * an in-process bus, as if another program had sent it, and settle must run before the recorded
 * listener calls are read. Failures are checked through the captured log.
 */
#include "MIDITestSupport.hpp"

namespace {

using platform::MIDIInProcessBus;

using VLMIDIVirtualPorts = miditest::VLMIDIFixture;

// The status is dropped, but the start value 0 matches neither expected ID, so a read that stores
// nothing fails the comparison.
std::int32_t uidOf(MIDIEndpointRef endpoint) {
    std::int32_t uid = 0;
    MIDIObjectGetIntegerProperty(endpoint, kMIDIPropertyUniqueID, &uid);
    return uid;
}

std::string nameOf(MIDIEndpointRef endpoint) {
    std::string name;
    MIDIObjectGetStringProperty(endpoint, kMIDIPropertyName, &name);
    return name;
}

TEST_F(VLMIDIVirtualPorts, CreatesBothNamedAfterTheClientWithFixedIDs) {
    // The argument does not become the ID of either endpoint: they get 2000000 and 2000001
    // whatever is passed here.
    midi->createVirtualPorts(12345);
    ASSERT_NE(midi->virtualInput(), 0u);
    ASSERT_NE(midi->virtualOutput(), 0u);
    EXPECT_EQ(nameOf(midi->virtualInput()), "MIDI Client");
    EXPECT_EQ(nameOf(midi->virtualOutput()), "MIDI Client");
    EXPECT_EQ(uidOf(midi->virtualInput()), 2000000);
    EXPECT_EQ(uidOf(midi->virtualOutput()), 2000001);
    EXPECT_EQ(logged().back(), "Creating virtual input and output ports");

    midi->createVirtualPorts(0, "Velora Synth");
    EXPECT_EQ(nameOf(midi->virtualInput()), "Velora Synth");
    // One source and one destination after two creations show that the second pair replaced the
    // first instead of joining it.
    EXPECT_EQ(MIDIGetNumberOfSources(), 1u);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 1u);
}

TEST_F(VLMIDIVirtualPorts, DestroyReportsWhetherAnEndpointWasDisposedOf) {
    EXPECT_FALSE(midi->destroyVirtualInputPort());
    EXPECT_FALSE(midi->destroyVirtualOutputPort());
    midi->createVirtualPorts();
    EXPECT_TRUE(midi->destroyVirtualInputPort());
    EXPECT_EQ(midi->virtualInput(), 0u);
    EXPECT_FALSE(midi->destroyVirtualInputPort());
    // The input is already gone here, so destroying both must cope with one missing endpoint and
    // still remove the output.
    midi->destroyVirtualPorts();
    EXPECT_EQ(midi->virtualOutput(), 0u);
    EXPECT_EQ(MIDIGetNumberOfSources() + MIDIGetNumberOfDestinations(), 0u);
}

TEST_F(VLMIDIVirtualPorts, DeliversWhatOtherProgramsSendToTheVirtualInput) {
    auto listener = std::make_shared<miditest::RecordingListener>();
    midi->addListener(listener);
    midi->createVirtualPorts();
    // 0x90 0x3C 0x64 is note 60 at velocity 100 on channel 0, and 0xF8 is status 248. The offsets
    // 0 and 8 come back after the @, and the port is the unique ID of the input.
    MIDIInProcessBus::sendToVirtualDestination(midi->virtualInput(), {{0, {0x90, 0x3C, 0x64}}, {8, {0xF8}}});
    settle();
    EXPECT_EQ(listener->calls(),
              (std::vector<std::string>{"noteOn 60 100 ch0 port2000000 @0", "system 248 port2000000 @8"}));
}

TEST_F(VLMIDIVirtualPorts, TheVirtualInputSkipsTransformersButLogsUnusableStatuses) {
    // Returns no events at all, so the controller call expected below can only arrive if the
    // transformer was not applied.
    struct Silence : VLMIDITransformer {
        std::vector<VLMIDIEvent> transform(std::vector<VLMIDIEvent>) override { return {}; }
    };
    auto listener = std::make_shared<miditest::RecordingListener>();
    midi->addListener(listener);
    midi->addTransformer(std::make_shared<Silence>());
    midi->createVirtualPorts();
    clearLog();
    // The first packet is controller 64 with value 127. The second, 0xFF alone, reaches no
    // listener and leaves one log line instead.
    MIDIInProcessBus::sendToVirtualDestination(midi->virtualInput(), {{0, {0xB0, 0x40, 0x7F}}, {0, {0xFF}}});
    settle();
    EXPECT_EQ(listener->calls(), std::vector<std::string>{"controller 64 127 ch0 port2000000 @0"});
    EXPECT_EQ(loggedCount("No usable status detected in handleMIDIMessage"), 1u);
}

TEST_F(VLMIDIVirtualPorts, FailedCreationWithoutAClientLeavesNoEndpoint) {
    // A client that is gone makes every creation fail with the service's status.
    MIDIClientDispose(midi->client());
    midi->createVirtualInputPort(2000000, "X");
    EXPECT_EQ(midi->virtualInput(), 0u);
    auto lines = logged();
    // This must stop the test when it fails, because the unsigned size() - 2 would wrap round on a
    // shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Error -10830 Creating Virtual Input Port: X -- 0");
    EXPECT_EQ(lines.back(), "kMIDIInvalidClient");
}

} // namespace
