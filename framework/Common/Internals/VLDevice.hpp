#pragma once

#include "platform/avfaudio/AVAudioSessionTypes.hpp"
#include "platform/foundation/Error.hpp"

#include <iosfwd>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One audio input or output of the device as the audio session reports it: a port,
// optionally narrowed to one of its data sources. Finds its way back to the live port
// (by name) and data source (by its name inside `deviceID`) among the session's
// available inputs. Held by std::shared_ptr where shared; copies compare equal.
// Control thread (the look-ups query the shared session synchronously).
class VLDevice {
public:
    // `deviceID`, followed by a blank and `dataSource` when `dataSource` is not empty;
    // no channel counts.
    VLDevice(std::string name, std::string deviceID, const std::string& dataSource);

    // From a port: its name, and its UID followed by a blank and the selected data
    // source's name when it has one.
    explicit VLDevice(const AVAudioSessionPortDescription& portDescription);

    const std::string& name() const noexcept { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::optional<int> nInputChannels() const noexcept { return nInputChannels_; }
    void setNInputChannels(std::optional<int> count) { nInputChannels_ = count; }
    std::optional<int> nOutputChannels() const noexcept { return nOutputChannels_; }
    void setNOutputChannels(std::optional<int> count) { nOutputChannels_ = count; }
    const std::string& deviceID() const noexcept { return deviceID_; }

    // The first available session input whose port name equals `name`.
    std::optional<AVAudioSessionPortDescription> matchingInputPort() const;

    // The first data source of `matchingInputPort` whose name occurs inside `deviceID`.
    std::optional<AVAudioSessionDataSourceDescription> matchingInputDataSource() const;

    // "<Device: name (deviceID)>".
    std::string description() const;

    // Same name and identifier; channel counts play no part.
    bool operator==(const VLDevice& other) const noexcept {
        return name_ == other.name_ && deviceID_ == other.deviceID_;
    }

    // --- the device lists of the shared session

    // One device per data source of each available input (identifier: UID, blank, data
    // source name), or one per port without data sources; none when the session lists
    // no available inputs.
    static std::optional<std::vector<VLDevice>> inputDevices();
    // One device per output of the current route; none when the route has no outputs.
    static std::optional<std::vector<VLDevice>> outputDevices();
    // The preferred input, else the first input of the route; none when there is neither.
    static std::optional<VLDevice> inputDevice();
    // The first output of the route; none when the route has no outputs.
    static std::optional<VLDevice> outputDevice();
    // Makes the device's port the preferred input and selects its data source; fails
    // with VLError::DeviceNotFound when no available input has the device's name.
    static std::expected<void, Error> setInputDevice(const VLDevice& device);
    // Leaves the route as it is; never fails.
    static std::expected<void, Error> setOutputDevice(const VLDevice& device);

private:
    std::string name_;
    std::optional<int> nInputChannels_;
    std::optional<int> nOutputChannels_;
    std::string deviceID_;
};

// Writes the description (test failure messages and streams).
std::ostream& operator<<(std::ostream& stream, const VLDevice& value);
