#pragma once

// The process's MIDI server: the table of clients, ports and endpoints behind
// the MIDI service calls, the one receive thread, and the backend.
//
// Routing between our own objects (a virtual source to our input ports, an
// output port to our virtual destination) happens here; everything that
// involves another program goes through the backend. The server never holds
// its lock while it calls a read block, a notify block or the backend.

#include "platform/coremidi/MIDIBackend.hpp"
#include "platform/coremidi/MIDIServices.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class MIDIServer {
public:
    // The server of the process. Unless `useBackend` chose one before, the first
    // call starts the backend named by VELORA_MIDI_BACKEND ("inprocess", "alsa",
    // "jack", "alsa+jack") or, without it, the ALSA sequencer and the JACK server
    // side by side (each when it is there), else the in-process bus. Any thread.
    static MIDIServer& shared();

    // Disposes of every object and switches to the given backend; false (and
    // the in-process bus in its place) when that backend cannot start. Called
    // first, it is the only backend the process starts: no other is opened and
    // closed again on the way. Control thread.
    static bool useBackend(MIDIBackendKind kind);
    MIDIBackendKind backendKind() const;
    MIDIBackend& backend();

    // Host-clock time in nanoseconds (monotonic). Any thread.
    static MIDITimeStamp now() noexcept;

    // Blocks until the receive thread has nothing queued and runs no block, or the
    // time-out passes; true when idle. Not from the receive thread. Any thread.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    // True on the receive thread. Any thread.
    bool isReceiveThread() const noexcept;

    // The service calls (see MIDIServices.hpp).
    OSStatus createClient(std::string_view name, MIDIClientRef* outClient, MIDINotifyBlock notify);
    OSStatus disposeClient(MIDIClientRef client);
    std::vector<MIDIEndpointRef> sources() const;
    std::vector<MIDIEndpointRef> destinations() const;
    OSStatus getInteger(MIDIObjectRef object, std::string_view property, std::int32_t* out) const;
    OSStatus setInteger(MIDIObjectRef object, std::string_view property, std::int32_t value);
    OSStatus getString(MIDIObjectRef object, std::string_view property, std::string* out) const;
    OSStatus setString(MIDIObjectRef object, std::string_view property, std::string_view value);
    OSStatus createInputPort(MIDIClientRef client, std::string_view name, MIDIPortRef* out, MIDIReadBlock block);
    OSStatus createOutputPort(MIDIClientRef client, std::string_view name, MIDIPortRef* out);
    OSStatus connectSource(MIDIPortRef port, MIDIEndpointRef source, void* refCon);
    OSStatus disconnectSource(MIDIPortRef port, MIDIEndpointRef source);
    OSStatus disposePort(MIDIPortRef port);
    OSStatus createVirtual(MIDIClientRef client, std::string_view name, bool isSource, MIDIEndpointRef* out,
                           MIDIReadBlock block);
    OSStatus disposeEndpoint(MIDIEndpointRef endpoint);
    OSStatus send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list);
    OSStatus received(MIDIEndpointRef source, const MIDIPacketList* list);

    // Backend side. Any thread.
    // Adds an endpoint of another program under a stable key; its unique id
    // derives from the key. Returns the existing endpoint when the key is known.
    MIDIEndpointRef addExternalEndpoint(bool isSource, const std::string& key, const std::string& name,
                                        const std::map<std::string, std::string>& strings = {});
    void removeExternalEndpoint(const std::string& key);
    std::optional<MIDIEndpointRef> externalEndpoint(const std::string& key) const;
    // Queues bytes that arrived from an external source for every port connected to it.
    void deliverFromSource(MIDIEndpointRef source, const MIDIPacketList* list);
    void deliverFromSource(MIDIEndpointRef source, MIDITimeStamp time, const std::uint8_t* bytes,
                           std::size_t count);
    // Queues bytes that another program sent to one of our virtual destinations.
    void deliverToDestination(MIDIEndpointRef destination, const MIDIPacketList* list);
    void deliverToDestination(MIDIEndpointRef destination, MIDITimeStamp time, const std::uint8_t* bytes,
                              std::size_t count);
    // Tells every client that the set-up changed (after adds and removals).
    void notifySetupChanged();

    MIDIServer(const MIDIServer&) = delete;
    MIDIServer& operator=(const MIDIServer&) = delete;

private:
    enum class Kind { client, inputPort, outputPort, source, destination };

    struct Object {
        Kind kind = Kind::client;
        MIDIObjectRef ref = 0;
        MIDIClientRef owner = 0; // 0: an endpoint of another program
        std::map<std::string, std::string, std::less<>> strings;
        std::map<std::string, std::int32_t, std::less<>> integers;
        std::shared_ptr<MIDIReadBlock> readBlock;
        std::shared_ptr<MIDINotifyBlock> notifyBlock;
        std::map<MIDIEndpointRef, void*> connections; // input port: source -> refCon
        std::string externalKey;
    };

    struct Item {
        enum class Type { packets, notification } type = Type::packets;
        MIDIObjectRef target = 0; // port or virtual destination, or the client for a notification
        void* refCon = nullptr;
        std::vector<std::uint8_t> bytes; // packet list, or notification record
        std::string propertyName;
    };

    MIDIServer();
    // Stops the delivery thread and closes the transport; runs once, at the process's end.
    void closeAtExit();

    static MIDIServer& instance(); // constructed, no backend chosen yet
    void startDefaultBackend();
    bool switchBackend(MIDIBackendKind kind);
    void startBackendLocked(std::optional<MIDIBackendKind> kind);
    void disposeEverything();
    MIDIObjectRef nextRef();
    MIDIUniqueID uniqueIDFor(const std::string& key) const; // lock held
    Object* find(MIDIObjectRef ref);
    const Object* find(MIDIObjectRef ref) const;
    Object* find(MIDIObjectRef ref, Kind kind); // none when missing or of another kind
    const Object* find(MIDIObjectRef ref, Kind kind) const;
    Object& addPortLocked(Kind kind, MIDIClientRef client, std::string_view name);
    void enqueueLocked(Item item);
    void enqueuePacketsLocked(MIDIObjectRef target, void* refCon, const MIDIPacketList* list);
    void enqueueNotificationLocked(MIDINotificationMessageID id, MIDIObjectRef object, MIDIObjectType type,
                                   std::string_view property);
    void enqueuePropertyChangedLocked(const Object& object, std::string_view property);
    template <class Value>
    OSStatus getProperty(MIDIObjectRef ref, std::map<std::string, Value, std::less<>> Object::*values,
                         std::string_view property, Value* out) const;
    OSStatus setPrivate(MIDIObjectRef ref, std::int32_t value);
    void fanOutLocked(MIDIEndpointRef source, const MIDIPacketList* list);
    std::vector<std::uint8_t> takeBufferLocked();
    void receiveLoop();
    void waitWhileDeliveringTo(std::unique_lock<std::mutex>& lock, MIDIObjectRef target);

    std::mutex choosingMutex_; // held while a backend is chosen and started; taken before mutex_
    std::atomic<bool> backendChosen_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<MIDIObjectRef, Object> objects_;
    std::vector<MIDIEndpointRef> sources_;
    std::vector<MIDIEndpointRef> destinations_;
    std::map<std::string, MIDIEndpointRef> externalByKey_;
    std::map<MIDIEndpointRef, int> sourceConnectionCounts_;
    std::deque<Item> queue_;
    std::vector<std::vector<std::uint8_t>> spareBuffers_;
    MIDIObjectRef lastRef_ = 0x1000;
    MIDIObjectRef delivering_ = 0;
    bool stopping_ = false;
    std::unique_ptr<MIDIBackend> backend_;
    std::thread receiveThread_;
};

} // namespace platform
