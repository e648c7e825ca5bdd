/*
 * Runs BluetoothMIDICentral against a mocked BlueZ service on the main run loop. The tests change
 * objects in the mock, or ask the central for something, and then pump the loop until the
 * central's own state shows the effect. Peer ties one mock to one central that already follows it.
 * The last test also goes without Peer, to see what the central reports when the bus has no BlueZ
 * or cannot be reached.
 */
#include "platform/corevelora/BluetoothMIDICentral.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/BlueZMock.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Availability = BluetoothMIDICentral::Availability;
constexpr const char* kMIDI = BluetoothMIDICentral::kMIDIServiceUUID;

// Pumps the loop while it polls, since plain sleeping would keep the central from handling what
// arrives there. The time limit turns a change that does not come into a failure instead of a
// hang.
bool runUntil(const std::function<bool()>& condition) {
    return RunLoop::main().runUntil(condition, testkit::kHungTestSeconds);
}

// The mock with an adapter and a central following it.
struct Peer {
    // If the mock is not ready, central stays null, which is why the tests assert mock.ready()
    // before they touch it.
    explicit Peer(bool withAdapter = true) {
        if (!mock.ready()) return;
        if (withAdapter) adapter = mock.addAdapter();
        central = BluetoothMIDICentral::create();
        // Set before follow() so that changes from the first look at the bus are counted too. The
        // handler holds this, so a Peer must stay where it was built.
        central->setChangeHandler([this] { ++changes; });
        central->follow(true);
    }
    // Declared ahead of central, so it is built first and destroyed last.
    testkit::BlueZMock mock;
    std::string adapter;
    std::shared_ptr<BluetoothMIDICentral> central;
    int changes = 0;
};

} // namespace

TEST(BluetoothMIDICentral, OnlyPeripheralsOfferingTheMIDIServiceAreListed) {
    Peer peer;
    ASSERT_TRUE(peer.mock.ready());
    const auto keys = peer.mock.addDevice("11:22:33:44:55:66", "Keys");
    const auto mouse = peer.mock.addDevice("11:22:33:44:55:77", "Mouse");
    const auto pads = peer.mock.addDevice("11:22:33:44:55:88", "Pads");
    // The MIDI id comes second here, so a check of the first id alone would miss Keys.
    ASSERT_TRUE(peer.mock.setUUIDs(keys, "org.bluez.Device1", {"0000180f-0000-1000-8000-00805f9b34fb", kMIDI}));
    ASSERT_TRUE(peer.mock.setUUIDs(mouse, "org.bluez.Device1", {"00001812-0000-1000-8000-00805f9b34fb"}));
    ASSERT_TRUE(peer.mock.setUUIDs(pads, "org.bluez.Device1", {"03B80E5A-EDE8-4B33-A751-6CE34EC4C700"}));
    // Keys precedes Pads by name, by address and by order of adding alike, so the indices below
    // hold whichever of them orders the list.
    ASSERT_TRUE(runUntil([&] { return peer.central->peripherals().size() == 2; }));
    EXPECT_EQ(peer.central->availability(), Availability::ready);
    const auto& list = peer.central->peripherals();
    EXPECT_EQ(list[0].name, "Keys");
    EXPECT_EQ(list[0].address, "11:22:33:44:55:66");
    EXPECT_FALSE(list[0].connected);
    EXPECT_EQ(list[1].name, "Pads") << "the service id in capitals";
    // This looks at the adapter's own ids, not the devices': two MIDI devices are listed already
    // and it is still false.
    EXPECT_FALSE(peer.central->adapterListsMIDIService());
    ASSERT_TRUE(peer.mock.setUUIDs(peer.adapter, "org.bluez.Adapter1", {kMIDI}));
    EXPECT_TRUE(runUntil([&] { return peer.central->adapterListsMIDIService(); }));

    ASSERT_TRUE(peer.mock.removeDevice(peer.adapter, keys));
    ASSERT_TRUE(runUntil([&] { return peer.central->peripherals().size() == 1; }));
    EXPECT_EQ(peer.central->peripherals()[0].name, "Pads");
    EXPECT_GT(peer.changes, 0);
}

TEST(BluetoothMIDICentral, ATappedPeripheralConnectsAndDisconnects) {
    Peer peer;
    ASSERT_TRUE(peer.mock.ready());
    const auto keys = peer.mock.addDevice("11:22:33:44:55:66", "Keys");
    ASSERT_TRUE(peer.mock.setUUIDs(keys, "org.bluez.Device1", {kMIDI}));
    ASSERT_TRUE(runUntil([&] { return peer.central->peripherals().size() == 1; }));
    peer.central->connect(keys);
    ASSERT_TRUE(runUntil([&] { return peer.central->peripherals()[0].connected; }));
    peer.central->disconnect(keys);
    ASSERT_TRUE(runUntil([&] { return !peer.central->peripherals()[0].connected; }));

    // Created after the first disconnect has settled, so the lines it holds belong to the requests
    // below.
    platform::CapturedLog log;
    peer.central->disconnect(keys);
    // Zero milliseconds makes this one look at the log per pass; a longer wait inside the
    // condition would hold up the loop that has to bring the refusal.
    EXPECT_TRUE(runUntil([&] { return testkit::waitForLogLine(log, "Disconnect failed", std::chrono::milliseconds(0)); }))
        << "a refused request is logged";
    peer.central->connect("/org/bluez/hci0/dev_00_00_00_00_00_00");
    EXPECT_TRUE(testkit::waitForLogLine(log, "no MIDI peripheral at"));
}

TEST(BluetoothMIDICentral, DiscoveryRunsOnTheAdapterWhileAsked) {
    Peer peer;
    ASSERT_TRUE(peer.mock.ready());
    peer.central->startDiscovery();
    ASSERT_TRUE(runUntil([&] { return peer.central->isDiscovering(); }));
    // Asks the mock as well, so a flag kept in the central alone would not pass.
    EXPECT_EQ(peer.mock.boolProperty(peer.adapter, "org.bluez.Adapter1", "Discovering"), true);
    peer.central->stopDiscovery();
    ASSERT_TRUE(runUntil([&] { return !peer.central->isDiscovering(); }));
}

TEST(BluetoothMIDICentral, WithoutAnAdapterOrAServiceItSaysSo) {
    {
        Peer peer(false);
        ASSERT_TRUE(peer.mock.ready());
        EXPECT_TRUE(runUntil([&] { return peer.central->availability() == Availability::noAdapter; }));
        peer.mock.addAdapter();
        EXPECT_TRUE(runUntil([&] { return peer.central->availability() == Availability::ready; }))
            << "an adapter that appears later is followed";
    }
    {
        // The bus itself works in this case, yet the answer has to be noService rather than
        // noAdapter.
        testkit::BlueZMock bus(false);
        ASSERT_TRUE(bus.ready());
        auto central = BluetoothMIDICentral::create();
        central->follow(true);
        EXPECT_TRUE(runUntil([&] { return central->availability() == Availability::noService; }));
    }
    // Must be set before create(), which is to find no bus at this path. The check below does not
    // pump the loop, so noService has to hold as soon as create() returns.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velora-bus", 1);
    auto central = BluetoothMIDICentral::create();
    EXPECT_EQ(central->availability(), Availability::noService);
    // No expectation follows these calls; they pass by returning normally without a bus.
    central->connect("/org/bluez/hci0/dev_1");
    central->startDiscovery();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
