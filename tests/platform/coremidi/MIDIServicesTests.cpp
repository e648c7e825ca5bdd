/*
 * Exercises the MIDI services calls on the in-process bus, which stands in for other programs and
 * needs no MIDI hardware or server. Tests create endpoints on the bus or through a client, send
 * packets by injecting them or by calling the services, and then wait until the bus has delivered
 * everything before they look at what the blocks collected. The bus is activated around each
 * fixture test, which clears the endpoints, so counts and indexes start from zero. The last test
 * instead asks for real transports that are absent and expects the bus as the fallback.
 */
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "platform/coremidi/MIDIServices.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using platform::MIDIBusPacket;
using platform::MIDIInProcessBus;

// Gives each test an empty bus and one client. Activating comes first, since the client has to
// belong to the bus the test will use.
class MIDIServices : public ::testing::Test {
protected:
    void SetUp() override {
        MIDIInProcessBus::activate();
        ASSERT_EQ(MIDIClientCreateWithBlock("Test", &client, nullptr), noErr);
    }
    void TearDown() override { MIDIInProcessBus::activate(); }
    MIDIClientRef client = 0;
};

TEST(MIDIPacketList, LaysPacketsOutOnFourByteBoundaries) {
    // The buffer is aligned to 4 so that offsets that are multiples of 4 within it are aligned
    // addresses too.
    alignas(4) std::uint8_t storage[64] = {};
    auto* list = reinterpret_cast<MIDIPacketList*>(storage);
    MIDIPacket* packet = MIDIPacketListInit(list);
    const std::uint8_t a[] = {0x90, 0x3C, 0x64};
    const std::uint8_t b[] = {0xF8};
    // Each add takes the packet returned by the one before as its position, so the calls form a
    // chain that starts at the result of MIDIPacketListInit.
    MIDIPacket* first = MIDIPacketListAdd(list, sizeof(storage), packet, 10, 3, a);
    MIDIPacket* second = MIDIPacketListAdd(list, sizeof(storage), first, 20, 1, b);
    ASSERT_TRUE(first && second);
    // The packet count takes the first 4 bytes. Each packet then has a 10-byte header, 8 for the
    // time stamp and 2 for the length, before its data.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(first) - storage, 4);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(second) - storage, 20); // 4 + 10 + 3, up to a multiple of 4
    // The size ends with the last data byte, without padding: 20 + 10 + 1 = 31.
    EXPECT_EQ(MIDIPacketListByteSize(list), 31u);
    EXPECT_EQ(list->numPackets, 2u);
    EXPECT_EQ(MIDIPacketNext(first), second);
    // No room for a packet that would run past the list's size.
    const std::uint8_t big[40] = {};
    // The third packet would start at 32 and end at 32 + 10 + 40 = 82, past the 64 bytes. The
    // refused add must leave the count as it was.
    EXPECT_EQ(MIDIPacketListAdd(list, sizeof(storage), second, 30, sizeof(big), big), nullptr);
    EXPECT_EQ(list->numPackets, 2u);
    // The smallest list for n bytes is n + 14 bytes.
    MIDIPacketListInit(list);
    // 3 bytes of data need 4 + 10 + 3 = 17, so 17 is just enough and 16 is one short.
    EXPECT_NE(MIDIPacketListAdd(list, 17, list->packet, 0, 3, a), nullptr);
    // Empties the list again; otherwise the next add would fail because of the packet already
    // there, not because of the size.
    MIDIPacketListInit(list);
    EXPECT_EQ(MIDIPacketListAdd(list, 16, list->packet, 0, 3, a), nullptr);
}

TEST_F(MIDIServices, ListsOtherProgramsEndpointsWithTheirProperties) {
    auto source = MIDIInProcessBus::createSource("Keys", 42, {{"model", "K-1"}});
    auto destination = MIDIInProcessBus::createDestination("Synth");
    ASSERT_EQ(MIDIGetNumberOfSources(), 1u);
    ASSERT_EQ(MIDIGetNumberOfDestinations(), 1u);
    EXPECT_EQ(MIDIGetSource(0), source);
    EXPECT_EQ(MIDIGetDestination(0), destination);
    // An index past the end gives 0, the null reference, rather than an error.
    EXPECT_EQ(MIDIGetSource(1), 0u);
    std::string text;
    EXPECT_EQ(MIDIObjectGetStringProperty(source, kMIDIPropertyModel, &text), noErr);
    EXPECT_EQ(text, "K-1");
    EXPECT_EQ(MIDIObjectGetStringProperty(source, kMIDIPropertyImage, &text), kMIDIUnknownProperty);
    std::int32_t id = 0;
    EXPECT_EQ(MIDIObjectGetIntegerProperty(source, kMIDIPropertyUniqueID, &id), noErr);
    EXPECT_EQ(id, 42);
    // No ID was given for the destination, so the server must have assigned one, and 0 does not
    // count as an ID.
    EXPECT_EQ(MIDIObjectGetIntegerProperty(destination, kMIDIPropertyUniqueID, &id), noErr);
    EXPECT_NE(id, 0);
    // 42 already belongs to the source; IDs must be unique across sources and destinations
    // together.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(destination, kMIDIPropertyUniqueID, 42), kMIDIIDNotUnique);
    EXPECT_EQ(MIDIObjectGetIntegerProperty(12345, kMIDIPropertyUniqueID, &id), kMIDIObjectNotFound);
    MIDIInProcessBus::removeEndpoint(source);
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
}

TEST_F(MIDIServices, DerivesTheSameUniqueIDFromTheSameEndpointKeyEveryTime) {
    auto& server = platform::MIDIServer::shared();
    // Returns 0 when the property cannot be read, so the check against 0 at the end also covers a
    // failed lookup.
    auto idOf = [](MIDIEndpointRef endpoint) {
        std::int32_t id = 0;
        MIDIObjectGetIntegerProperty(endpoint, kMIDIPropertyUniqueID, &id);
        return id;
    };
    const auto first = idOf(server.addExternalEndpoint(true, "Keyboard:Port 1", "Port 1"));
    const auto other = idOf(server.addExternalEndpoint(true, "Keyboard:Port 2", "Port 2"));
    // Adding a key that is already present returns the existing endpoint instead of listing a
    // second one.
    EXPECT_EQ(server.addExternalEndpoint(true, "Keyboard:Port 1", "Port 1"), MIDIGetSource(0));
    // Activating drops the endpoints, so the ID found next cannot come from a surviving one; it
    // has to follow from the key.
    MIDIInProcessBus::activate();
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    EXPECT_EQ(idOf(server.addExternalEndpoint(true, "Keyboard:Port 1", "Port 1")), first);
    EXPECT_NE(first, other);
    EXPECT_NE(first, 0);
}

TEST_F(MIDIServices, RefusesCallsOnTheWrongObjects) {
    auto source = MIDIInProcessBus::createSource("Keys");
    auto destination = MIDIInProcessBus::createDestination("Synth");
    MIDIPortRef input = 0, output = 0;
    ASSERT_EQ(MIDIInputPortCreateWithBlock(client, "in", &input, [](const MIDIPacketList*, void*) {}), noErr);
    ASSERT_EQ(MIDIOutputPortCreate(client, "out", &output), noErr);
    MIDIPacketList list{};
    // The calls run while the array is being built, in row order, and the loop only compares their
    // results. Rows depend on each other: `input` must still name the port made above after the
    // first row's failed call, and the disconnect row expects that no earlier row connected
    // `source`.
    struct Case {
        const char* name;
        OSStatus status;
        OSStatus expected;
    } cases[] = {
        {"input port on no client", MIDIInputPortCreateWithBlock(999, "x", &input, {}), kMIDIInvalidClient},
        {"connecting a destination", MIDIPortConnectSource(input, destination, nullptr), kMIDIUnknownEndpoint},
        {"connecting through an output port", MIDIPortConnectSource(output, source, nullptr), kMIDIInvalidPort},
        {"sending through an input port", MIDISend(input, destination, &list), kMIDIInvalidPort},
        {"sending to a source", MIDISend(output, source, &list), kMIDIUnknownEndpoint},
        {"publishing from another program's source", MIDIReceived(source, &list), kMIDINotPermitted},
        {"disposing another program's endpoint", MIDIEndpointDispose(source), kMIDINotPermitted},
        {"disconnecting what is not connected", MIDIPortDisconnectSource(input, source), kMIDINoConnection},
        {"disposing no port", MIDIPortDispose(999), kMIDIInvalidPort},
    };
    for (const auto& c : cases) EXPECT_EQ(c.status, c.expected) << c.name;
}

TEST_F(MIDIServices, DeliversPacketListsFromEverySourceInArrivalOrder) {
    auto a = MIDIInProcessBus::createSource("A");
    auto b = MIDIInProcessBus::createSource("B");
    // The read block fills `seen` outside the test's own flow, so both sides take this mutex.
    std::mutex mutex;
    std::vector<std::pair<void*, MIDITimeStamp>> seen;
    MIDIPortRef port = 0;
    ASSERT_EQ(MIDIInputPortCreateWithBlock(client, "in", &port,
                                           [&](const MIDIPacketList* list, void* refCon) {
                                               std::lock_guard lock(mutex);
                                               for (auto& p : MIDIInProcessBus::packetsOf(list))
                                                   seen.emplace_back(refCon, p.timeStamp);
                                           }),
              noErr);
    // Only the addresses matter: each connection hands its own pointer back to the block as
    // refCon, which tells the sources apart.
    int tagA = 0, tagB = 0;
    MIDIPortConnectSource(port, a, &tagA);
    MIDIPortConnectSource(port, b, &tagB);
    std::vector<std::pair<void*, MIDITimeStamp>> expected;
    for (MIDITimeStamp t = 1; t <= 300; ++t) {
        // Two packets from A are followed by one from B: t = 1 and 2 go to A, 3 to B. The
        // interleaving would expose a queue kept per source.
        auto from = t % 3 ? a : b;
        MIDIInProcessBus::inject(from, {{t, {0xF8}}});
        expected.emplace_back(t % 3 ? &tagA : &tagB, t);
    }
    ASSERT_TRUE(MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    // Locked only after the wait. Holding the mutex while waiting would block the read block, and
    // delivery could not finish.
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, expected);
}

// Disposes the port in the middle of a read block and checks two things: the call returns only
// after the running block has ended, and packets still queued for the port are dropped.
TEST_F(MIDIServices, NoReadBlockRunsAfterItsPortIsDisposed) {
    auto source = MIDIInProcessBus::createSource("A");
    std::atomic<bool> inBlock{false}, disposed{false}, ranAfterDispose{false};
    std::atomic<int> calls{0};
    MIDIPortRef port = 0;
    MIDIInputPortCreateWithBlock(client, "in", &port, [&](const MIDIPacketList*, void*) {
        if (disposed) ranAfterDispose = true;
        inBlock = true;
        // Keeps the block running long enough for the test to see inBlock and call MIDIPortDispose
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (disposed) ranAfterDispose = true;
        ++calls;
        inBlock = false;
    });
    MIDIPortConnectSource(port, source, nullptr);
    for (int i = 0; i < 5; ++i) MIDIInProcessBus::inject(source, {{0, {0xF8}}});
    while (!inBlock) std::this_thread::yield();
    // The loop above has seen the block start, so this call meets a running block. `disposed` is
    // set only after it returns, because the block may rightly finish during the call.
    EXPECT_EQ(MIDIPortDispose(port), noErr);
    disposed = true;
    EXPECT_FALSE(inBlock);
    // Lets the bus work through the four packets left over, so that a block run too late would
    // have happened before the checks.
    ASSERT_TRUE(MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    EXPECT_FALSE(ranAfterDispose);
    // Five packets were injected, but only the one being handled at disposal reaches the block.
    EXPECT_EQ(calls, 1);
}

// Sends the same list in both directions: MIDISend into our destination, whose block receives it,
// and MIDIReceived out of our source, where the bus records it for other programs.
TEST_F(MIDIServices, RoutesOurVirtualEndpointsToOurOwnPortsAndRecordsThem) {
    MIDIEndpointRef virtualSource = 0, virtualDestination = 0;
    std::vector<MIDIBusPacket> received;
    ASSERT_EQ(MIDISourceCreate(client, "Out", &virtualSource), noErr);
    ASSERT_EQ(MIDIDestinationCreateWithBlock(client, "In", &virtualDestination,
                                             [&](const MIDIPacketList* list, void*) {
                                                 auto packets = MIDIInProcessBus::packetsOf(list);
                                                 received.insert(received.end(), packets.begin(), packets.end());
                                             }),
              noErr);
    MIDIPortRef output = 0;
    MIDIOutputPortCreate(client, "out", &output);
    // Backs the packet list, so it has to outlive each use of `list`.
    std::vector<std::uint8_t> storage;
    auto* list = MIDIInProcessBus::makePacketList(storage, {{5, {0x90, 1, 2}}});
    EXPECT_EQ(MIDISend(output, virtualDestination, list), noErr);
    EXPECT_EQ(MIDIReceived(virtualSource, list), noErr);
    ASSERT_TRUE(MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    // One packet, not two: what our source publishes does not come back through our destination.
    EXPECT_EQ(received, (std::vector<MIDIBusPacket>{{5, {0x90, 1, 2}}}));
    EXPECT_EQ(MIDIInProcessBus::sent(virtualSource), (std::vector<MIDIBusPacket>{{5, {0x90, 1, 2}}}));
    EXPECT_EQ(MIDIEndpointDispose(virtualSource), noErr);
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
}

TEST_F(MIDIServices, APrivateEndpointIsListedByNoEnumerationAndStillReachedByReference) {
    std::atomic<int> packets{0};
    MIDIEndpointRef hidden = 0, shown = 0;
    ASSERT_EQ(MIDIDestinationCreateWithBlock(client, "Hidden", &hidden,
                                             [&](const MIDIPacketList* list, void*) { packets += int(list->numPackets); }),
              noErr);
    ASSERT_EQ(MIDIDestinationCreateWithBlock(client, "Shown", &shown, nullptr), noErr);
    ASSERT_EQ(MIDIGetNumberOfDestinations(), 2u);

    EXPECT_EQ(MIDIObjectSetIntegerProperty(hidden, kMIDIPropertyPrivate, 1), noErr);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 1u);
    // The list closes up when an endpoint is hidden, so index 0 now means the second one created.
    EXPECT_EQ(MIDIGetDestination(0), shown);
    std::int32_t value = 0;
    EXPECT_EQ(MIDIObjectGetIntegerProperty(hidden, kMIDIPropertyPrivate, &value), noErr);
    EXPECT_EQ(value, 1);

    MIDIPortRef output = 0;
    ASSERT_EQ(MIDIOutputPortCreate(client, "out", &output), noErr);
    std::vector<std::uint8_t> storage;
    // The reference stays valid while hidden. This packet comes from our own output port and the
    // next from the bus, which makes the two packets counted below.
    EXPECT_EQ(MIDISend(output, hidden, MIDIInProcessBus::makePacketList(storage, {{0, {0x90, 60, 1}}})), noErr);
    MIDIInProcessBus::sendToVirtualDestination(hidden, {{0, {0x80, 60, 0}}});
    ASSERT_TRUE(MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    EXPECT_EQ(packets, 2);

    // Setting it again changes nothing; clearing it lists the endpoint again, once.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(hidden, kMIDIPropertyPrivate, 5), noErr);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 1u);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(hidden, kMIDIPropertyPrivate, 0), noErr);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(hidden, kMIDIPropertyPrivate, 0), noErr);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 2u);
    // An endpoint shown again goes to the end of the list: it was created first but now follows
    // `shown`.
    EXPECT_EQ(MIDIGetDestination(1), hidden);

    // Another program's endpoint keeps the value as a plain property and stays listed.
    auto external = MIDIInProcessBus::createSource("Keys");
    EXPECT_EQ(MIDIObjectSetIntegerProperty(external, kMIDIPropertyPrivate, 1), noErr);
    EXPECT_EQ(MIDIGetNumberOfSources(), 1u);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(0x7FFFFFF0, kMIDIPropertyPrivate, 1), kMIDIObjectNotFound);
}

TEST_F(MIDIServices, TellsClientsOfChangedSetUpsAndProperties) {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> notes;
    MIDIClientRef watcher = 0;
    MIDIClientCreateWithBlock("Watcher", &watcher, [&](const MIDINotification* n) {
        std::string property;
        // Only this message carries a property name, so the cast to the larger structure is valid
        // for this ID alone; other messages are noted with an empty name.
        if (n->messageID == kMIDIMsgPropertyChanged)
            property = reinterpret_cast<const MIDIObjectPropertyChangeNotification*>(n)->propertyName;
        std::lock_guard lock(mutex);
        notes.emplace_back(n->messageID, property);
    });
    // Creating one source gives two notifications, object added and then setup changed, while
    // setting a property gives one.
    auto source = MIDIInProcessBus::createSource("Keys");
    MIDIObjectSetStringProperty(source, kMIDIPropertyModel, "K-2");
    ASSERT_TRUE(MIDIInProcessBus::waitUntilDelivered(testkit::kHungTestTimeout));
    // The watcher goes before the block's mutex and list do.
    EXPECT_EQ(MIDIClientDispose(watcher), noErr);
    // Read without the mutex, since the watcher is disposed and its block no longer adds to the
    // list.
    EXPECT_EQ(notes, (std::vector<std::pair<int, std::string>>{
                         {kMIDIMsgObjectAdded, ""}, {kMIDIMsgSetupChanged, ""}, {kMIDIMsgPropertyChanged, "model"}}));
}

// With neither the ALSA sequencer nor a JACK server there, asking for both leaves the
// in-process bus in place.
TEST(MIDIServicesSideBySide, WithoutEitherTransportTheInProcessBusTakesOver) {
    if (::access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    // Copied because setenv may invalidate the string that getenv returned. The process ID in the
    // replacement name makes it unlikely that a server of that name runs.
    const std::string kept = previous ? previous : "";
    ::setenv("JACK_DEFAULT_SERVER", ("velora-no-such-server-" + std::to_string(::getpid())).c_str(), 1);
    const bool started = platform::MIDIServer::useBackend(platform::MIDIBackendKind::alsaAndJack);
    // Read before activate() below, which would install the in-process bus itself and make the
    // check pass regardless.
    const auto kind = platform::MIDIServer::shared().backendKind();
    // An unset variable is removed again rather than set to an empty string, so later JACK tests
    // see the environment they started with.
    if (previous) ::setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
    else ::unsetenv("JACK_DEFAULT_SERVER");
    MIDIInProcessBus::activate();
    EXPECT_FALSE(started);
    EXPECT_EQ(kind, platform::MIDIBackendKind::inProcess);
}

} // namespace
