/*
 * Turns the audio session's port and route records into plain name-and-identifier values, and
 * turns such a value back into a live port when an input is chosen. A device holds no live session
 * object: each look-up asks the shared session again, so a port that has gone away just yields no
 * match. Listing and matching depend on one identifier form, the UID, a blank and the data source
 * name, because the data source is later found by searching that text.
 */
#include "framework/Common/Internals/VLDevice.hpp"

#include "framework/Common/Internals/VLError.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

#include <utility>
#include <ostream>

namespace {

// A port with UID "Mic" and selected source "Front" gives "Mic Front"; without a selected source
// the UID stands alone.
std::string joinedIdentifier(const AVAudioSessionPortDescription& port) {
    std::string identifier = port.UID;
    if (port.selectedDataSource) identifier += " " + port.selectedDataSource->dataSourceName;
    return identifier;
}

} // namespace

VLDevice::VLDevice(std::string name, std::string deviceID, const std::string& dataSource)
    : name_(std::move(name)), deviceID_(std::move(deviceID)) {
    if (!dataSource.empty()) deviceID_ += " " + dataSource;
}

VLDevice::VLDevice(const AVAudioSessionPortDescription& portDescription)
    : VLDevice(portDescription.portName, joinedIdentifier(portDescription), "") {}

std::optional<AVAudioSessionPortDescription> VLDevice::matchingInputPort() const {
    auto inputs = AVAudioSession::sharedInstance()->availableInputs();
    if (!inputs) return std::nullopt;
    for (const auto& port : *inputs) {
        // Only the name is compared, so among ports sharing a name the first listed wins, whatever
        // UID the device carries.
        if (port.portName == name_) return port;
    }
    return std::nullopt;
}

std::optional<AVAudioSessionDataSourceDescription> VLDevice::matchingInputDataSource() const {
    auto port = matchingInputPort();
    if (!port || !port->dataSources) return std::nullopt;
    for (const auto& source : *port->dataSources) {
        // A substring test: "Mic Front" matches a source named "Front". If several names occur in
        // the identifier, list order decides.
        if (deviceID_.find(source.dataSourceName) != std::string::npos) return source;
    }
    return std::nullopt;
}

std::string VLDevice::description() const { return "<Device: " + name_ + " (" + deviceID_ + ")>"; }

std::optional<std::vector<VLDevice>> VLDevice::inputDevices() {
    auto inputs = AVAudioSession::sharedInstance()->availableInputs();
    if (!inputs) return std::nullopt;
    std::vector<VLDevice> devices;
    for (const auto& port : *inputs) {
        // An empty source list counts as none; looping over it would drop the port from the
        // result.
        if (port.dataSources && !port.dataSources->empty()) {
            for (const auto& source : *port.dataSources)
                devices.emplace_back(port.portName, port.UID + " " + source.dataSourceName, "");
        } else {
            devices.emplace_back(port);
        }
    }
    return devices;
}

std::optional<std::vector<VLDevice>> VLDevice::outputDevices() {
    const auto route = AVAudioSession::sharedInstance()->currentRoute();
    if (route.outputs.empty()) return std::nullopt;
    std::vector<VLDevice> devices;
    for (const auto& port : route.outputs) devices.emplace_back(port.portName, port.UID, "");
    return devices;
}

std::optional<VLDevice> VLDevice::inputDevice() {
    auto session = AVAudioSession::sharedInstance();
    if (auto preferred = session->preferredInput()) return VLDevice(*preferred);
    const auto route = session->currentRoute();
    if (route.inputs.empty()) return std::nullopt;
    return VLDevice(route.inputs.front());
}

std::optional<VLDevice> VLDevice::outputDevice() {
    const auto route = AVAudioSession::sharedInstance()->currentRoute();
    if (route.outputs.empty()) return std::nullopt;
    return VLDevice(route.outputs.front().portName, route.outputs.front().UID, "");
}

std::expected<void, Error> VLDevice::setInputDevice(const VLDevice& device) {
    auto port = device.matchingInputPort();
    if (!port) return std::unexpected(makeError(VLError::DeviceNotFound));
    auto session = AVAudioSession::sharedInstance();
    // The port goes first, and a failure here returns before any data source is touched.
    if (auto chosen = session->setPreferredInput(*port); !chosen) return chosen;
    // Finding no data source is not an error: the port stays preferred and the call succeeds. If
    // selecting a found source fails, the error is returned with the preferred port already
    // changed.
    if (auto source = device.matchingInputDataSource()) {
        if (auto selected = session->setInputDataSource(*source); !selected) return selected;
    }
    return {};
}

std::expected<void, Error> VLDevice::setOutputDevice(const VLDevice&) { return {}; }

std::ostream& operator<<(std::ostream& stream, const VLDevice& value) { return stream << value.description(); }
