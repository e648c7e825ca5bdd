#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Timer;
struct ObjectFields;
struct sd_bus;
struct sd_bus_message;

// The Bluetooth LE MIDI peripherals that BlueZ knows, over its D-Bus interface on the
// system bus: lists those offering the MIDI service, discovers while asked to, and
// connects or disconnects one. Replies and BlueZ's signals are taken on the main run
// loop by a short repeating poll that never waits. It registers no pairing agent, so
// it never accepts a pairing request on the user's behalf. Main thread.
class BluetoothMIDICentral : public std::enable_shared_from_this<BluetoothMIDICentral> {
public:
    static constexpr const char* kMIDIServiceUUID = "03b80e5a-ede8-4b33-a751-6ce34ec4c700";
    static constexpr double kPollIntervalSeconds = 0.05;

    enum class Availability { checking, ready, noService, noAdapter };

    struct Peripheral {
        std::string path;
        std::string name;
        std::string address;
        bool connected = false;
        bool paired = false;
        bool operator==(const Peripheral&) const = default;
    };

    // Opens the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set) and asks BlueZ for its
    // objects; without a bus the central says there is no service.
    static std::shared_ptr<BluetoothMIDICentral> create();
    ~BluetoothMIDICentral();
    BluetoothMIDICentral(const BluetoothMIDICentral&) = delete;
    BluetoothMIDICentral& operator=(const BluetoothMIDICentral&) = delete;

    Availability availability() const noexcept { return availability_; }
    // The peripherals that offer the MIDI service, in object-path order.
    const std::vector<Peripheral>& peripherals() const noexcept { return peripherals_; }
    // Whether the adapter lists the MIDI service: only then does bluetoothd carry its
    // MIDI plug-in, which turns a connected peripheral into a sequencer client.
    bool adapterListsMIDIService() const noexcept { return adapterListsMIDI_; }
    bool isDiscovering() const noexcept { return discovering_; }

    // Runs after every change of the list, the availability or the discovery state.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // Discovery of LE peripherals offering the MIDI service, on the first adapter.
    void startDiscovery();
    void stopDiscovery();
    // Asks BlueZ to connect or disconnect the peripheral at `path`; a failure is logged.
    void connect(const std::string& path);
    void disconnect(const std::string& path);

    // Follows BlueZ on the main run loop (a repeating poll), or stops following.
    void follow(bool on);
    // Handles every reply and signal that has arrived, without waiting.
    void process();

private:
    BluetoothMIDICentral() = default;
    void refresh();
    void takeObjects(sd_bus_message* reply);
    void takeDeviceChange(const std::string& path, const ObjectFields& fields);
    void callDevice(const std::string& path, const char* method);
    void sendDiscoveryRequest();
    void notify();
    // The bus callbacks, in the source file.
    struct Handlers;
    friend struct Handlers;

    sd_bus* bus_ = nullptr;
    Availability availability_ = Availability::checking;
    std::vector<Peripheral> peripherals_;
    std::string adapterPath_;
    bool adapterListsMIDI_ = false;
    bool discoveryWanted_ = false;
    bool discovering_ = false;
    bool refreshPending_ = false;
    std::function<void()> changed_;
    std::shared_ptr<Timer> poll_;
};
