/*
 * Keeps a list of Bluetooth LE MIDI peripherals in step with BlueZ over sd-bus. create() opens the
 * bus, subscribes to signals and requests the full object list; process(), run by the poll that
 * follow() starts or called directly, dispatches what arrives. The static Handlers pass a full
 * list to takeObjects and one device's change to takeDeviceChange, and both call the change
 * handler if visible state differs. Requests are sent without waiting, so their effect appears in
 * a later signal or list. The state has no lock and belongs to one thread.
 */
#include "platform/corevelora/BluetoothMIDICentral.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/Timer.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>

// Stays at global scope to match the header, whose takeDeviceChange names it; inside the unnamed
// namespace it would be a different type.
struct ObjectFields;

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";

const OSLog& bluetoothLog() {
    static const OSLog log("com.velora.platform", "BluetoothMIDI");
    return log;
}

} // namespace

// One object's properties of interest while a message is read.
struct ObjectFields {
    bool isAdapter = false, isDevice = false;
    std::string name, alias, address;
    bool connected = false, paired = false, discovering = false;
    std::vector<std::string> uuids;
    // Tells a property that was sent as false from one that was not sent, since both leave the
    // flag above false.
    std::vector<std::string> seen;  // the properties read
};

namespace {

// Reads the variant of one property into `fields` when it is one the central uses.
int readProperty(sd_bus_message* m, const std::string& property, ObjectFields& fields) {
    fields.seen.push_back(property);
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) < 0 || type != 'v' || !contents) return sd_bus_message_skip(m, "v");
    const std::string sig = contents;
    if (sig == "s" && (property == "Name" || property == "Alias" || property == "Address")) {
        const char* text = nullptr;
        if (sd_bus_message_read(m, "v", "s", &text) < 0 || !text) return -1;
        (property == "Name" ? fields.name : property == "Alias" ? fields.alias : fields.address) = text;
        return 1;
    }
    if (sig == "b" && (property == "Connected" || property == "Paired" || property == "Discovering")) {
        // sd-bus stores a D-Bus boolean through an int pointer, so a one-byte bool here would be
        // overrun.
        int value = 0;
        if (sd_bus_message_read(m, "v", "b", &value) < 0) return -1;
        (property == "Connected" ? fields.connected : property == "Paired" ? fields.paired : fields.discovering) = value;
        return 1;
    }
    if (sig == "as" && property == "UUIDs") {
        char** list = nullptr;
        if (sd_bus_message_enter_container(m, 'v', "as") < 0 || sd_bus_message_read_strv(m, &list) < 0) return -1;
        // sd_bus_message_read_strv allocates both the array and its strings for the caller, so
        // each string is freed once copied, then the array. The test of p also covers a null list.
        for (char** p = list; p && *p; ++p) {
            fields.uuids.emplace_back(*p);
            free(*p);
        }
        free(list);
        return sd_bus_message_exit_container(m);
    }
    return sd_bus_message_skip(m, "v");
}

bool listsMIDI(const std::vector<std::string>& uuids) {
    // UUID text may come in either letter case, so the comparison ignores it.
    return std::any_of(uuids.begin(), uuids.end(), [](const std::string& u) {
        return strcasecmp(u.c_str(), BluetoothMIDICentral::kMIDIServiceUUID) == 0;
    });
}

} // namespace

struct BluetoothMIDICentral::Handlers {
    static int onSignal(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& central = *static_cast<BluetoothMIDICentral*>(self);
        // A device's changed state is taken from the signal itself; any other change
        // (objects added or removed, services listed, BlueZ starting or stopping) reads
        // the whole list again.
        const char* iface = nullptr;
        if (sd_bus_message_is_signal(m, "org.freedesktop.DBus.Properties", "PropertiesChanged") &&
            sd_bus_message_read(m, "s", &iface) >= 0 && iface && std::strcmp(iface, kDevice) == 0) {
            ObjectFields fields;
            bool ok = sd_bus_message_enter_container(m, 'a', "{sv}") >= 0;
            while (ok && sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                const char* property = nullptr;
                ok = sd_bus_message_read(m, "s", &property) >= 0 && readProperty(m, property, fields) >= 0 &&
                     sd_bus_message_exit_container(m) >= 0;
            }
            // A change of UUIDs can add a device to the MIDI list or remove it, which
            // takeDeviceChange cannot do, so it goes to refresh() instead. So does a signal that
            // could not be read to its end.
            const bool listChanges = std::find(fields.seen.begin(), fields.seen.end(), "UUIDs") != fields.seen.end();
            if (ok && !listChanges && sd_bus_message_get_path(m)) {
                central.takeDeviceChange(sd_bus_message_get_path(m), fields);
                return 0;
            }
        }
        central.refresh();
        return 0;
    }
    static int onObjects(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& central = *static_cast<BluetoothMIDICentral*>(self);
        // Cleared before the reply is examined, so an error reply also allows the next refresh().
        central.refreshPending_ = false;
        central.takeObjects(reply);
        return 0;
    }
    // `method` names the request that the reply answers.
    static int onReply(sd_bus_message* reply, void* method, sd_bus_error*) {
        // A successful reply needs no action here: the new connection or discovery state comes
        // through signals.
        if (const sd_bus_error* error = sd_bus_message_get_error(reply))
            os_log_with_type(bluetoothLog(), OSLogType::error, "Bluetooth MIDI: %s failed: %s",
                             static_cast<const char*>(method), error->message ? error->message : error->name);
        return 0;
    }
};

// Returns an object even without a bus. bus_ is then null, which the methods that send or process
// messages check first.
std::shared_ptr<BluetoothMIDICentral> BluetoothMIDICentral::create() {
    std::shared_ptr<BluetoothMIDICentral> central(new BluetoothMIDICentral());
    if (const int r = sd_bus_open_system(&central->bus_); r < 0) {
        os_log_with_type(bluetoothLog(), OSLogType::error, "Bluetooth MIDI: no system bus (%s)", strerror(-r));
        central->bus_ = nullptr;
        central->availability_ = Availability::noService;
        return central;
    }
    // BlueZ's own signals only: objects added and removed, and changed properties.
    for (const char* rule : {"type='signal',sender='org.bluez',interface='org.freedesktop.DBus.ObjectManager'",
                             "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',"
                             "member='PropertiesChanged'"})
        sd_bus_add_match_async(central->bus_, nullptr, rule, Handlers::onSignal, nullptr, central.get());
    // The bus daemon sends this one, not BlueZ, so it also reports BlueZ going away. onSignal
    // answers it with refresh(), whose reply settles availability_.
    sd_bus_add_match_async(central->bus_, nullptr,
                           "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'",
                           Handlers::onSignal, nullptr, central.get());
    // The reply is taken in process(), so availability_ stays at checking until that first runs.
    central->refresh();
    return central;
}

// The matches and pending calls hold a raw pointer to this object, so the bus is closed here.
// Flushing first sends requests still queued, such as StopDiscovery.
BluetoothMIDICentral::~BluetoothMIDICentral() {
    if (poll_) poll_->invalidate();
    if (bus_) sd_bus_flush_close_unref(bus_);
}

void BluetoothMIDICentral::follow(bool on) {
    if (!on) {
        if (poll_) poll_->invalidate();
        poll_.reset();
        return;
    }
    if (poll_ || !bus_) return;
    // The timer holds a weak pointer, so polling does not keep the central alive; the lock in the
    // callback keeps it alive while process() runs.
    std::weak_ptr<BluetoothMIDICentral> weak = weak_from_this();
    poll_ = Timer::scheduledTimer(kPollIntervalSeconds, true, [weak](Timer&) {
        if (auto central = weak.lock()) central->process();
    });
}

// The limit of 256 rounds keeps a flood of signals from holding up the run loop; what is left
// waits for the next call. At one poll per 0.05 s that still allows 20 × 256 = 5120 rounds a
// second. An idle bus or an error ends the loop early.
void BluetoothMIDICentral::process() {
    if (!bus_) return;
    // Each call handles at most one message and never waits.
    for (int handled = 0; handled < 256 && sd_bus_process(bus_, nullptr) > 0; ++handled) {
    }
}

void BluetoothMIDICentral::refresh() {
    // One list request is outstanding at a time, so a burst of signals costs a single call. The
    // flag is set only if the call was queued; after a failure the next signal can try again.
    if (!bus_ || refreshPending_) return;
    if (sd_bus_call_method_async(bus_, nullptr, kService, "/", "org.freedesktop.DBus.ObjectManager",
                                 "GetManagedObjects", Handlers::onObjects, this, "") >= 0)
        refreshPending_ = true;
}

void BluetoothMIDICentral::takeObjects(sd_bus_message* m) {
    const Availability before = availability_;
    // Copies of the old state let the end of the method call the change handler once, and only for
    // a real difference.
    const auto peripheralsBefore = peripherals_;
    const bool discoveringBefore = discovering_;
    if (sd_bus_message_is_method_error(m, nullptr)) {
        const sd_bus_error* error = sd_bus_message_get_error(m);
        os_log_with_type(bluetoothLog(), OSLogType::info, "Bluetooth MIDI: no Bluetooth service (%s)",
                         error && error->name ? error->name : "unknown");
        availability_ = Availability::noService;
        peripherals_.clear();
        // With the path emptied, an adapter found later counts as changed, so discovery that is
        // still wanted is requested again when BlueZ returns.
        adapterPath_.clear();
        adapterListsMIDI_ = discovering_ = false;
    } else {
        std::vector<Peripheral> found;
        std::string adapter;
        bool adapterMIDI = false, adapterDiscovering = false;
        // The reply nests object path, interface name and property name, one loop for each.
        // Entering an entry gives 0 at the end of its array, which ends that loop; each container
        // entered must be left before the outer one can go on.
        bool ok = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") >= 0;
        while (ok && sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
            const char* path = nullptr;
            ObjectFields fields;
            ok = sd_bus_message_read(m, "o", &path) >= 0 && sd_bus_message_enter_container(m, 'a', "{sa{sv}}") >= 0;
            while (ok && sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
                const char* iface = nullptr;
                ok = sd_bus_message_read(m, "s", &iface) >= 0;
                const bool wanted = ok && (std::strcmp(iface, kAdapter) == 0 || std::strcmp(iface, kDevice) == 0);
                if (wanted) (std::strcmp(iface, kAdapter) == 0 ? fields.isAdapter : fields.isDevice) = true;
                if (!wanted) {
                    // Even an unwanted interface has to be read past, or its entry could not be
                    // closed.
                    ok = ok && sd_bus_message_skip(m, "a{sv}") >= 0;
                } else {
                    ok = sd_bus_message_enter_container(m, 'a', "{sv}") >= 0;
                    while (ok && sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                        const char* property = nullptr;
                        ok = sd_bus_message_read(m, "s", &property) >= 0 && readProperty(m, property, fields) >= 0 &&
                             sd_bus_message_exit_container(m) >= 0;
                    }
                    ok = ok && sd_bus_message_exit_container(m) >= 0;
                }
                ok = ok && sd_bus_message_exit_container(m) >= 0;
            }
            // The first exit closes the object's interface array, the second its dictionary entry.
            ok = ok && sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
            if (!ok || !path) break;
            // The first adapter in the reply is the one used. If hci0 comes before hci1, discovery
            // runs on hci0 and hci1's properties are ignored.
            if (fields.isAdapter && adapter.empty()) {
                adapter = path;
                adapterMIDI = listsMIDI(fields.uuids);
                adapterDiscovering = fields.discovering;
            }
            // The alias is preferred and the name is the fallback. Both can be empty, so users of
            // the list need another label, such as the address.
            if (fields.isDevice && listsMIDI(fields.uuids))
                found.push_back({path, fields.alias.empty() ? fields.name : fields.alias, fields.address,
                                 fields.connected, fields.paired});
        }
        if (!ok) os_log_with_type(bluetoothLog(), OSLogType::error, "Bluetooth MIDI: unreadable object list from BlueZ");
        // A fixed order keeps a mere reordering in BlueZ's reply from looking like a change
        // against peripheralsBefore.
        std::sort(found.begin(), found.end(), [](const Peripheral& a, const Peripheral& b) { return a.path < b.path; });
        peripherals_ = std::move(found);
        // Must be worked out before adapterPath_ is overwritten on the next line.
        const bool adapterChanged = adapter != adapterPath_;
        adapterPath_ = adapter;
        adapterListsMIDI_ = adapterMIDI;
        discovering_ = adapterDiscovering;
        availability_ = adapter.empty() ? Availability::noAdapter : Availability::ready;
        // Serves a startDiscovery() made before any adapter was known: its request was dropped for
        // want of a path, and the path going from empty to hci0's sends it now.
        if (adapterChanged && discoveryWanted_ && !discovering_) sendDiscoveryRequest();
    }
    if (availability_ != before || peripherals_ != peripheralsBefore || discovering_ != discoveringBefore) notify();
}

void BluetoothMIDICentral::takeDeviceChange(const std::string& path, const ObjectFields& fields) {
    auto it = std::find_if(peripherals_.begin(), peripherals_.end(), [&](const Peripheral& p) { return p.path == path; });
    // Devices without the MIDI service signal too; they are not in the list and are ignored.
    if (it == peripherals_.end()) return;
    const Peripheral before = *it;
    // Without this test a signal carrying just Paired would also mark the peripheral as
    // disconnected, because fields.connected starts as false.
    auto saw = [&](const char* name) { return std::find(fields.seen.begin(), fields.seen.end(), name) != fields.seen.end(); };
    if (saw("Connected")) it->connected = fields.connected;
    if (saw("Paired")) it->paired = fields.paired;
    if (saw("Alias") && !fields.alias.empty()) it->name = fields.alias;
    if (*it != before) notify();
}

void BluetoothMIDICentral::notify() {
    if (changed_) changed_();
}

// The filter is queued ahead of StartDiscovery on the same connection, so BlueZ gets it first. It
// holds two entries: the LE transport and an array of one UUID.
void BluetoothMIDICentral::sendDiscoveryRequest() {
    if (!bus_ || adapterPath_.empty()) return;
    sd_bus_message* filter = nullptr;
    if (sd_bus_message_new_method_call(bus_, &filter, kService, adapterPath_.c_str(), kAdapter, "SetDiscoveryFilter") >= 0 &&
        sd_bus_message_append(filter, "a{sv}", 2, "Transport", "s", "le", "UUIDs", "as", 1, kMIDIServiceUUID) >= 0)
        sd_bus_call_async(bus_, nullptr, filter, Handlers::onReply, const_cast<char*>("SetDiscoveryFilter"), 0);
    // Drops this method's own reference; a queued call keeps its own, and null is accepted if
    // creation failed.
    sd_bus_message_unref(filter);
    sd_bus_call_method_async(bus_, nullptr, kService, adapterPath_.c_str(), kAdapter, "StartDiscovery", Handlers::onReply,
                             const_cast<char*>("StartDiscovery"), "");
}

void BluetoothMIDICentral::startDiscovery() {
    // Remembered even if nothing can be sent yet, so that takeObjects can send the request once an
    // adapter appears.
    discoveryWanted_ = true;
    if (!discovering_) sendDiscoveryRequest();
}

void BluetoothMIDICentral::stopDiscovery() {
    // discovering_ lags behind BlueZ, so a StartDiscovery sent a moment ago may not show in it
    // yet. The earlier wish is therefore checked too, and clearing it keeps takeObjects from
    // starting discovery again.
    const bool wasWanted = discoveryWanted_;
    discoveryWanted_ = false;
    if (!bus_ || adapterPath_.empty() || !(discovering_ || wasWanted)) return;
    sd_bus_call_method_async(bus_, nullptr, kService, adapterPath_.c_str(), kAdapter, "StopDiscovery", Handlers::onReply,
                             const_cast<char*>("StopDiscovery"), "");
}

// `method` is also handed to onReply for its log line, so it must outlive the call; the callers
// pass string literals. The listed state is left alone until BlueZ signals the change.
void BluetoothMIDICentral::callDevice(const std::string& path, const char* method) {
    if (!bus_) return;
    const bool known = std::any_of(peripherals_.begin(), peripherals_.end(),
                                   [&](const Peripheral& p) { return p.path == path; });
    if (!known) {
        os_log_with_type(bluetoothLog(), OSLogType::error, "Bluetooth MIDI: no MIDI peripheral at %s", path.c_str());
        return;
    }
    sd_bus_call_method_async(bus_, nullptr, kService, path.c_str(), kDevice, method, Handlers::onReply, const_cast<char*>(method), "");
}

void BluetoothMIDICentral::connect(const std::string& path) { callDevice(path, "Connect"); }

void BluetoothMIDICentral::disconnect(const std::string& path) { callDevice(path, "Disconnect"); }
