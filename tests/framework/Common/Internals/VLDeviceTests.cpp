/*
 * Checks how audio devices are derived from a session's ports and how selecting one acts on that
 * session. A device is a name plus an identifier, and the identifier joins the port's ID and a
 * data source name with a space. Selection goes the other way: the port is found by name and the
 * data source by looking for its name in the identifier. The tests set up inputs and routes on the
 * fixture's session, call the device functions and read the session back.
 */
#include "framework/Common/Internals/VLDevice.hpp"

#include "SettingsFixture.hpp"
#include "framework/Common/Internals/VLError.hpp"

namespace {

class VLDeviceTest : public SettingsFixture {};

// Builds a port for the tests. No sourceNames leaves the data sources absent, which differs from
// an empty list. The selected source gets the fixed id 99 and need not occur in the list, whose
// ids count from 1, so only its name links the two.
AVAudioSessionPortDescription port(const std::string& name, const std::string& uid,
                                   std::optional<std::vector<std::string>> sourceNames = std::nullopt,
                                   std::optional<std::string> selected = std::nullopt) {
    AVAudioSessionPortDescription p;
    p.portType = AVAudioSessionPortBuiltInMic;
    p.portName = name;
    p.UID = uid;
    if (sourceNames) {
        p.dataSources.emplace();
        std::uint64_t id = 1;
        for (const auto& n : *sourceNames) p.dataSources->push_back({id++, n});
    }
    if (selected) p.selectedDataSource = AVAudioSessionDataSourceDescription{99, *selected};
    return p;
}

} // namespace

TEST_F(VLDeviceTest, BuildsItsIdentifierFromIdAndDataSource) {
    struct Case { const char* name; VLDevice device; const char* deviceID; };
    // An empty data source adds nothing, not even the separating space. Strings and ports must
    // lead to the same form, since devices from both are compared with each other.
    const Case cases[] = {
        {"strings without data source", VLDevice("Mic", "ID1", ""), "ID1"},
        {"strings with data source", VLDevice("Mic", "ID1", "Front"), "ID1 Front"},
        {"port without selected source", VLDevice(port("Mic", "ID1")), "ID1"},
        {"port with selected source", VLDevice(port("Mic", "ID1", std::nullopt, "Back")), "ID1 Back"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.device.deviceID(), c.deviceID) << c.name;
        EXPECT_EQ(c.device.name(), "Mic") << c.name;
        EXPECT_FALSE(c.device.nInputChannels().has_value()) << c.name;
        EXPECT_FALSE(c.device.nOutputChannels().has_value()) << c.name;
    }
    EXPECT_EQ(VLDevice(port("Mic", "ID1", std::nullopt, "Back")).description(), "<Device: Mic (ID1 Back)>");
}

// Name and identifier decide equality. Channel counts may be filled in later without making a
// device differ from the one in a list.
TEST_F(VLDeviceTest, EqualityIgnoresChannelCounts) {
    VLDevice a("Mic", "ID1", "");
    VLDevice b("Mic", "ID1", "");
    b.setNInputChannels(2);
    b.setNOutputChannels(0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, VLDevice("Mic", "ID2", ""));
    EXPECT_NE(a, VLDevice("Line", "ID1", ""));
}

TEST_F(VLDeviceTest, FindsItsPortByNameAndItsDataSourceInsideItsIdentifier) {
    session().setAvailableInputs(std::vector{port("Headset", "H1"), port("Mic", "ID1", std::vector<std::string>{
                                                                                          "Front", "Back", "Bottom"})});
    // The identifier contains two of the port's source names. The port's list is searched in its
    // own order, so Front wins although Back comes first in the text.
    VLDevice device("Mic", "ID1 Back Front", "");
    ASSERT_TRUE(device.matchingInputPort().has_value());
    EXPECT_EQ(device.matchingInputPort()->UID, "ID1");
    ASSERT_TRUE(device.matchingInputDataSource().has_value());
    EXPECT_EQ(device.matchingInputDataSource()->dataSourceName, "Front") << "the port's own order decides";

    // The identifier would fit the port ID1, but the name does not, and without a port there is no
    // data source either.
    VLDevice stranger("Speakerphone", "ID1 Front", "");
    EXPECT_FALSE(stranger.matchingInputPort().has_value());
    EXPECT_FALSE(stranger.matchingInputDataSource().has_value());
    EXPECT_FALSE(VLDevice("Headset", "H1", "").matchingInputDataSource().has_value());

    session().setAvailableInputs(std::nullopt);
    EXPECT_FALSE(device.matchingInputPort().has_value());
}

TEST_F(VLDeviceTest, ListsInputsPerDataSourceAndOutputsPerRoutePort) {
    session().setAvailableInputs(
        std::vector{port("Mic", "ID1", std::vector<std::string>{"Front", "Back"}), port("Headset", "H1")});
    auto inputs = VLDevice::inputDevices();
    ASSERT_TRUE(inputs.has_value());
    // A port with data sources yields one device for each, and a port without any yields a single
    // device with the bare ID.
    EXPECT_EQ(*inputs, (std::vector<VLDevice>{VLDevice("Mic", "ID1 Front", ""), VLDevice("Mic", "ID1 Back", ""),
                                              VLDevice("Headset", "H1", "")}));
    auto outputs = VLDevice::outputDevices();
    ASSERT_TRUE(outputs.has_value());
    EXPECT_EQ(*outputs, std::vector<VLDevice>{VLDevice("Speaker", "Speaker", "")});
    EXPECT_EQ(VLDevice::outputDevice(), VLDevice("Speaker", "Speaker", ""));
    // Inputs are available, but none has been made the preferred one, so there is no current input
    // device.
    EXPECT_FALSE(VLDevice::inputDevice().has_value());

    // A route without outputs gives no list at all, while an empty list of inputs stays a list
    // with nothing in it. Only absent inputs give no input list, so callers have to tell the two
    // cases apart.
    session().setRoute({});
    session().setAvailableInputs(std::vector<AVAudioSessionPortDescription>{});
    EXPECT_FALSE(VLDevice::outputDevices().has_value());
    EXPECT_FALSE(VLDevice::outputDevice().has_value());
    ASSERT_TRUE(VLDevice::inputDevices().has_value());
    EXPECT_TRUE(VLDevice::inputDevices()->empty());
    session().setAvailableInputs(std::nullopt);
    EXPECT_FALSE(VLDevice::inputDevices().has_value());
}

TEST_F(VLDeviceTest, SelectingAnInputSetsThePreferredPortAndItsDataSource) {
    session().setAvailableInputs(std::vector{port("Mic", "ID1", std::vector<std::string>{"Front", "Back"})});
    // The three-part form stores the identifier "ID1 Back", from which the source Back is found.
    // Reading the device back gives the same identifier, so it equals the two-part form below.
    ASSERT_TRUE(VLDevice::setInputDevice(VLDevice("Mic", "ID1", "Back")).has_value());
    EXPECT_EQ(session().preferredInput()->UID, "ID1");
    EXPECT_EQ(session().inputDataSource()->dataSourceName, "Back");
    EXPECT_EQ(VLDevice::inputDevice(), VLDevice("Mic", "ID1 Back", ""));
}

TEST_F(VLDeviceTest, SelectingAnUnknownInputFailsWithDeviceNotFoundAndChangesNothing) {
    session().setAvailableInputs(std::vector{port("Mic", "ID1")});
    auto result = VLDevice::setInputDevice(VLDevice("USB", "U1", ""));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), makeError(VLError::DeviceNotFound));
    EXPECT_FALSE(session().preferredInput().has_value());
    // The search for the port comes before any session call, so an unknown device leaves no trace
    // in the recorded calls.
    EXPECT_TRUE(session().calls().empty());

    // Here the port is found but the session refuses it, and the session's own error has to reach
    // the caller unchanged in its text.
    session().failCalls(AVAudioSession::Call::setPreferredInput, Error::withDescription("t", 1, "busy"));
    auto refused = VLDevice::setInputDevice(VLDevice("Mic", "ID1", ""));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().localizedDescription(), "busy");

    // Choosing an output reports success even for a device the route does not contain, and leaves
    // the route as it was.
    const auto routeBefore = session().currentRoute();
    EXPECT_TRUE(VLDevice::setOutputDevice(VLDevice("Phones", "P", "")).has_value());
    EXPECT_EQ(session().currentRoute(), routeBefore);
}
