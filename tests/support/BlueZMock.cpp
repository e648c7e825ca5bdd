/*
 * Runs a private D-Bus daemon in a temporary folder and, when asked, a mock BlueZ service on it.
 * The constructor goes step by step: folder, daemon, address, client connection, mock. It returns
 * at the first failure with `ready_` still false, and the destructor copes with whatever was built
 * by then. The other methods make blocking calls over the one connection `bus_`, so they should be
 * used only once ready() is true.
 */
#include "support/BlueZMock.hpp"

#include "support/Waiting.hpp"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <fstream>

namespace testkit {

namespace {

// Gives an empty string when the file does not exist or has nothing in it yet, which the
// constructor takes as a sign to keep waiting.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

BlueZMock::BlueZMock(bool withBlueZ) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/velora-bluez-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    const auto addressFile = folder_ / "address";
    daemon_ = std::make_unique<ProcessPeer>(
        std::vector<std::string>{"dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                 "--print-address=1", "--address=unix:path=" + (folder_ / "bus").string()},
        addressFile.string());
    // A started daemon may not have printed its address yet, so the file is polled until its first
    // line appears.
    if (!daemon_->started() || !waitUntil([&] { return !firstLine(addressFile).empty(); })) return;
    const std::string address = firstLine(addressFile);
    // Set before the mock starts, because its --system option finds the bus through this variable.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);

    // The address and the bus client setting must be in place before the start. The client setting
    // makes sd-bus register with the daemon, which is needed before calling services by name.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0)
        return;
    if (!withBlueZ) {
        ready_ = true;
        return;
    }
    mock_ = std::make_unique<ProcessPeer>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"});
    // A running process is not enough: calls to org.bluez work only after the mock has claimed
    // that name. A failed query leaves `owned` at 0 and counts as not yet.
    ready_ = mock_->started() && waitUntil([&] {
                 sd_bus_message* reply = nullptr;
                 // sd-bus stores a D-Bus boolean in an int, so a C++ bool would be too small.
                 int owned = 0;
                 if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", nullptr, &reply, "s", "org.bluez") >= 0)
                     sd_bus_message_read(reply, "b", &owned);
                 sd_bus_message_unref(reply);
                 return owned != 0;
             });
}

BlueZMock::~BlueZMock() {
    // Takes things down in reverse: the connection closes while the daemon still runs, and the
    // mock stops before the bus it is on.
    if (bus_) sd_bus_flush_close_unref(bus_);
    mock_.reset();
    daemon_.reset();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!folder_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string BlueZMock::addAdapter(const std::string& name) {
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    std::string result;
    if (sd_bus_call_method(bus_, "org.bluez", "/org/bluez", "org.bluez.Mock", "AddAdapter", nullptr, &reply, "ss",
                           name.c_str(), "pixtorn") >= 0 &&
        sd_bus_message_read(reply, "s", &path) >= 0 && path)
        result = path;
    // `path` points into the reply, so it is copied to `result` before the reply is released.
    sd_bus_message_unref(reply);
    return result;
}

std::string BlueZMock::addDevice(const std::string& address, const std::string& alias, const std::string& adapter) {
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    std::string result;
    // The mock takes the adapter first, then address and alias, unlike this method's own parameter
    // order.
    if (sd_bus_call_method(bus_, "org.bluez", "/org/bluez", "org.bluez.Mock", "AddDevice", nullptr, &reply, "sss",
                           adapter.c_str(), address.c_str(), alias.c_str()) >= 0 &&
        sd_bus_message_read(reply, "s", &path) >= 0 && path)
        result = path;
    sd_bus_message_unref(reply);
    return result;
}

bool BlueZMock::setUUIDs(const std::string& path, const std::string& interface, const std::vector<std::string>& uuids) {
    sd_bus_message* call = nullptr;
    // The message body is the interface name followed by a dictionary with one entry, "UUIDs",
    // whose variant holds an array of strings. The && chain stops at the first step that fails.
    bool ok = sd_bus_message_new_method_call(bus_, &call, "org.bluez", path.c_str(), "org.freedesktop.DBus.Mock",
                                             "UpdateProperties") >= 0 &&
              sd_bus_message_append(call, "s", interface.c_str()) >= 0 &&
              sd_bus_message_open_container(call, 'a', "{sv}") >= 0 &&
              sd_bus_message_open_container(call, 'e', "sv") >= 0 && sd_bus_message_append(call, "s", "UUIDs") >= 0 &&
              sd_bus_message_open_container(call, 'v', "as") >= 0 &&
              sd_bus_message_open_container(call, 'a', "s") >= 0;
    // An empty `uuids` adds nothing and sends an empty array, which clears the list.
    for (const auto& uuid : uuids) ok = ok && sd_bus_message_append(call, "s", uuid.c_str()) >= 0;
    // Four closes match the four opens, from the inside out: string array, variant, dictionary
    // entry, dictionary.
    ok = ok && sd_bus_message_close_container(call) >= 0 && sd_bus_message_close_container(call) >= 0 &&
         sd_bus_message_close_container(call) >= 0 && sd_bus_message_close_container(call) >= 0 &&
         sd_bus_call(bus_, call, 0, nullptr, nullptr) >= 0;
    sd_bus_message_unref(call);
    return ok;
}

bool BlueZMock::removeDevice(const std::string& adapterPath, const std::string& devicePath) {
    return sd_bus_call_method(bus_, "org.bluez", adapterPath.c_str(), "org.bluez.Adapter1", "RemoveDevice", nullptr,
                              nullptr, "o", devicePath.c_str()) >= 0;
}

std::optional<bool> BlueZMock::boolProperty(const std::string& path, const std::string& interface,
                                            const std::string& name) {
    int value = 0;
    // Initialised so that it can be freed whether or not the call filled it in.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_get_property_trivial(bus_, "org.bluez", path.c_str(), interface.c_str(), name.c_str(), &error,
                                              'b', &value);
    sd_bus_error_free(&error);
    // A failed read stays distinct from a property that is false.
    if (r < 0) return std::nullopt;
    return value != 0;
}

} // namespace testkit
