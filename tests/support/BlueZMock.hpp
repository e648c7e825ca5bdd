#pragma once

#include "support/ProcessPeer.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

// A private D-Bus daemon standing in for the system bus (DBUS_SYSTEM_BUS_ADDRESS points
// at it while the object lives), optionally with BlueZ's mock (the bluez5 template of
// python-dbusmock) on it, and calls that set the mock up and read it back. Control thread.
namespace testkit {

class BlueZMock {
public:
    // `withBlueZ` false: the bus without any Bluetooth service.
    explicit BlueZMock(bool withBlueZ = true);
    ~BlueZMock();
    BlueZMock(const BlueZMock&) = delete;
    BlueZMock& operator=(const BlueZMock&) = delete;

    // Whether the bus (and the mock when asked for) came up.
    bool ready() const noexcept { return ready_; }

    // The mock's own calls; each returns the new object's path ("" on failure).
    std::string addAdapter(const std::string& name = "hci0");
    std::string addDevice(const std::string& address, const std::string& alias, const std::string& adapter = "hci0");
    // Replaces the UUIDs an object lists on `interface` and signals the change.
    bool setUUIDs(const std::string& path, const std::string& interface, const std::vector<std::string>& uuids);
    bool removeDevice(const std::string& adapterPath, const std::string& devicePath);
    // A Boolean property of an object, none when it cannot be read.
    std::optional<bool> boolProperty(const std::string& path, const std::string& interface, const std::string& name);

private:
    std::filesystem::path folder_;
    std::unique_ptr<ProcessPeer> daemon_;
    std::unique_ptr<ProcessPeer> mock_;
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
};

} // namespace testkit
