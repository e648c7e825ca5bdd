/*
 * Keeps the process's MIDI objects (clients, ports, endpoints) in one table under mutex_, and
 * moves packets and notifications between them and a replaceable backend. Calls change the table
 * and queue work under the lock, then wake the receive thread, which runs the blocks. The backend
 * is asked to connect, send or publish after the lock is released, because it may call back in. An
 * owner of 0 on an endpoint marks it as another program's, reached through its external key. The
 * first use of shared picks a backend, and useBackend disposes of the clients before changing it.
 */
#include "platform/coremidi/MIDIServer.hpp"

#include "platform/coremidi/MIDIBackendFactory.hpp"
#include "platform/foundation/HostClock.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// How long the process's end waits for its MIDI transports to close.
constexpr std::chrono::seconds kCloseAtExitBound{20};

// FNV-1a in 32 bits: each byte is xored in, then the product wraps modulo 2^32. The result depends
// on the text alone, so a key gives the same starting id in every run, which std::hash does not
// promise.
std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Matches exactly, with case, the spellings midiBackendName returns, so the two must change
// together. ALSA in capitals gives nullopt, which startBackendLocked takes as no choice.
std::optional<MIDIBackendKind> kindFromName(std::string_view name) {
    if (name == "inprocess") return MIDIBackendKind::inProcess;
    if (name == "alsa") return MIDIBackendKind::alsa;
    if (name == "jack") return MIDIBackendKind::jack;
    if (name == "alsa+jack") return MIDIBackendKind::alsaAndJack;
    return std::nullopt;
}

MIDIObjectType endpointType(bool isSource) {
    return isSource ? kMIDIObjectType_Source : kMIDIObjectType_Destination;
}

} // namespace

const char* midiBackendName(MIDIBackendKind kind) noexcept {
    switch (kind) {
    case MIDIBackendKind::inProcess: return "inprocess";
    case MIDIBackendKind::alsa: return "alsa";
    case MIDIBackendKind::jack: return "jack";
    case MIDIBackendKind::alsaAndJack: return "alsa+jack";
    }
    return "inprocess";
}

MIDIServer& MIDIServer::instance() {
    // Never destroyed: at the process's end closeAtExit stops the delivery thread and closes
    // the transport, and a transport whose close outlasts its bound may still call into the
    // server from its own threads while the process ends.
    static MIDIServer* const server = [] {
        auto* made = new MIDIServer;
        // Registered once, with the single construction. It goes through instance and not shared,
        // so that ending the process cannot start a backend.
        std::atexit([] { instance().closeAtExit(); });
        return made;
    }();
    return *server;
}

MIDIServer& MIDIServer::shared() {
    MIDIServer& server = instance();
    // The acquire pairs with the release store made after the backend has started, so a thread
    // that sees true also sees the finished setup. Once a backend is chosen, callers skip
    // choosingMutex_.
    if (!server.backendChosen_.load(std::memory_order_acquire)) server.startDefaultBackend();
    return server;
}

MIDIServer::MIDIServer() { receiveThread_ = std::thread([this] { receiveLoop(); }); }

void MIDIServer::startDefaultBackend() {
    // Threads that arrive during the first start wait here, then find backendChosen_ set and
    // return without starting a second backend.
    std::lock_guard choosing(choosingMutex_);
    if (backendChosen_.load()) return;
    std::optional<MIDIBackendKind> wanted;
    // An unset variable and an unknown name both leave wanted empty, which means ALSA and JACK
    // side by side.
    if (const char* env = std::getenv("VELORA_MIDI_BACKEND")) wanted = kindFromName(env);
    startBackendLocked(wanted);
    backendChosen_.store(true, std::memory_order_release);
}

void MIDIServer::closeAtExit() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a receive thread between testing its condition and going to
        // sleep cannot miss the change.
        stopping_ = true;
    }
    wake_.notify_all();
    if (receiveThread_.joinable()) receiveThread_.join();
    // This is the process's end. The transports are closed, since the JACK library keeps
    // state shared between processes (its metadata database) that only a closed client gives
    // back. The close runs on a thread of its own with a bound, so a transport library that
    // never returns from its close at exit (seen once under heavy load) cannot keep the process
    // from ending; such a transport is left to the system.
    if (backend_) {
        // Shared with the closer thread, because after a timeout this function returns while that
        // thread may still have to set the promise.
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        // Ownership passes to the closer thread, which deletes the backend; left in backend_, it
        // would have two owners.
        MIDIBackend* backend = backend_.release();
        std::thread closer([backend, closed] {
            backend->stop();
            delete backend;
            // Set after the delete, so a ready future means that the destructor has finished as
            // well.
            closed->set_value();
        });
        if (done.wait_for(kCloseAtExitBound) == std::future_status::ready) {
            closer.join();
        } else {
            closer.detach();
        }
    }
}

// Starts the wanted backend, or, when none is named, the ALSA sequencer and the JACK server
// side by side (each when it is there). Called without the lock: a starting backend reports
// its endpoints back.
void MIDIServer::startBackendLocked(std::optional<MIDIBackendKind> kind) {
    // Both callers hold choosingMutex_, so only one backend starts at a time; mutex_ is taken just
    // to change the pointer. A kind that is not built in gives null and goes straight to the
    // in-process bus below.
    if (auto backend = makeMIDIBackend(kind.value_or(MIDIBackendKind::alsaAndJack))) {
        {
            std::lock_guard lock(mutex_);
            backend_ = std::move(backend);
        }
        if (backend_->start(*this, "Velora")) return;
        std::lock_guard lock(mutex_);
        backend_.reset();
    }
    // Reached when the wanted transport is absent or failed to start. The bus's start always
    // succeeds, so the server ends up with a backend in either case.
    auto bus = makeMIDIBackend(MIDIBackendKind::inProcess);
    bus->start(*this, "Velora");
    std::lock_guard lock(mutex_);
    backend_ = std::move(bus);
}

bool MIDIServer::useBackend(MIDIBackendKind kind) { return instance().switchBackend(kind); }

bool MIDIServer::switchBackend(MIDIBackendKind kind) {
    std::lock_guard choosing(choosingMutex_);
    // Runs while the old backend is still in place, so our virtual endpoints are withdrawn from it
    // before it stops.
    disposeEverything();
    std::unique_ptr<MIDIBackend> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(backend_);
    }
    // Stopped outside mutex_, since a transport's threads may be waiting for that lock in a call
    // into the server.
    if (old) old->stop();
    old.reset();
    {
        std::lock_guard lock(mutex_);
        for (auto it = objects_.begin(); it != objects_.end();) {
            // The endpoints with owner 0 belong to programs the old transport reported. Clients
            // carry owner 0 too, so the kind is tested as well.
            if (it->second.owner == 0 && (it->second.kind == Kind::source || it->second.kind == Kind::destination))
                it = objects_.erase(it);
            else
                ++it;
        }
        sources_.clear();
        destinations_.clear();
        externalByKey_.clear();
        sourceConnectionCounts_.clear();
    }
    startBackendLocked(kind);
    backendChosen_.store(true, std::memory_order_release);
    // Side by side counts as started while either transport runs.
    const MIDIBackendKind started = backendKind();
    // With alsa asked for and no sequencer there, the bus runs and the answer is false. With both
    // asked for and only JACK up, the combined backend reports jack and the answer is true.
    return started == kind || (kind == MIDIBackendKind::alsaAndJack && started != MIDIBackendKind::inProcess);
}

MIDIBackendKind MIDIServer::backendKind() const {
    std::lock_guard lock(mutex_);
    return backend_ ? backend_->kind() : MIDIBackendKind::inProcess;
}

MIDIBackend& MIDIServer::backend() {
    std::lock_guard lock(mutex_);
    return *backend_;
}

MIDITimeStamp MIDIServer::now() noexcept {
    return mach_absolute_time();
}

// Disposes of every client (with its ports and virtual endpoints) and drops queued work.
void MIDIServer::disposeEverything() {
    // Refs are gathered first because disposeClient takes mutex_ itself and erases from the table
    // being walked.
    std::vector<MIDIClientRef> clients;
    {
        std::lock_guard lock(mutex_);
        for (auto& [ref, object] : objects_)
            if (object.kind == Kind::client) clients.push_back(ref);
    }
    for (MIDIClientRef client : clients) disposeClient(client);
    std::unique_lock lock(mutex_);
    // Cleared after the disposals, which queue removal notifications of their own.
    queue_.clear();
    // On the receive thread the delivery in progress is the caller itself, so waiting for it would
    // never end.
    idle_.wait(lock, [this] { return delivering_ == 0 || isReceiveThread(); });
}

bool MIDIServer::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as a block may still be running for an item already taken out.
    // False means the timeout passed first.
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && delivering_ == 0; });
}

bool MIDIServer::isReceiveThread() const noexcept {
    return std::this_thread::get_id() == receiveThread_.get_id();
}

// Called with mutex_ held. Refs count up and are not given back on disposal, so a stale ref finds
// nothing rather than a newer object.
MIDIObjectRef MIDIServer::nextRef() { return ++lastRef_; }

MIDIUniqueID MIDIServer::uniqueIDFor(const std::string& key) const {
    // The mask clears the sign bit: a hash of 0x80000005 starts at 5, and moves to 6 if another
    // object has 5. Zero is skipped, which leaves it free to mean that no id was given, as in the
    // bus's createExternal. The caller holds mutex_, since the whole table is searched.
    auto id = static_cast<MIDIUniqueID>(fnv1a(key) & 0x7FFFFFFF);
    auto inUse = [this](MIDIUniqueID candidate) {
        for (const auto& [ref, object] : objects_) {
            auto it = object.integers.find(kMIDIPropertyUniqueID);
            if (it != object.integers.end() && it->second == candidate) return true;
        }
        return false;
    };
    while (id == 0 || inUse(id)) id = (id + 1) & 0x7FFFFFFF;
    return id;
}

// The pointer is good only while the caller keeps mutex_, since another thread could erase the
// object after that.
MIDIServer::Object* MIDIServer::find(MIDIObjectRef ref) {
    auto it = objects_.find(ref);
    return it == objects_.end() ? nullptr : &it->second;
}

const MIDIServer::Object* MIDIServer::find(MIDIObjectRef ref) const {
    auto it = objects_.find(ref);
    return it == objects_.end() ? nullptr : &it->second;
}

// A ref of another kind counts as not found, so passing a port where a client is expected gives
// the same error as an unknown ref.
MIDIServer::Object* MIDIServer::find(MIDIObjectRef ref, Kind kind) {
    Object* object = find(ref);
    return object && object->kind == kind ? object : nullptr;
}

const MIDIServer::Object* MIDIServer::find(MIDIObjectRef ref, Kind kind) const {
    const Object* object = find(ref);
    return object && object->kind == kind ? object : nullptr;
}

MIDIServer::Object& MIDIServer::addPortLocked(Kind kind, MIDIClientRef client, std::string_view name) {
    Object port;
    port.kind = kind;
    port.ref = nextRef();
    port.owner = client;
    port.strings.emplace(std::string(kMIDIPropertyName), std::string(name));
    const MIDIObjectRef ref = port.ref;
    return objects_.emplace(ref, std::move(port)).first->second;
}

OSStatus MIDIServer::createClient(std::string_view name, MIDIClientRef* outClient, MIDINotifyBlock notify) {
    if (!outClient) return kMIDIParamErr;
    std::lock_guard lock(mutex_);
    Object client;
    client.kind = Kind::client;
    client.ref = nextRef();
    client.strings.emplace(std::string(kMIDIPropertyName), std::string(name));
    if (notify) client.notifyBlock = std::make_shared<MIDINotifyBlock>(std::move(notify));
    *outClient = client.ref;
    objects_.emplace(client.ref, std::move(client));
    return 0;
}

OSStatus MIDIServer::disposeClient(MIDIClientRef client) {
    std::vector<MIDIObjectRef> ports, endpoints;
    {
        // This block only collects: disposePort and disposeEndpoint lock mutex_ themselves, and it
        // does not nest.
        std::lock_guard lock(mutex_);
        const Object* object = find(client, Kind::client);
        if (!object) return kMIDIInvalidClient;
        for (auto& [ref, other] : objects_) {
            if (other.owner != client) continue;
            if (other.kind == Kind::source || other.kind == Kind::destination) endpoints.push_back(ref);
            else ports.push_back(ref);
        }
    }
    for (MIDIObjectRef port : ports) disposePort(port);
    for (MIDIObjectRef endpoint : endpoints) disposeEndpoint(endpoint);
    std::unique_lock lock(mutex_);
    objects_.erase(client);
    // The client's own notification block may be running; the blocks of its ports and endpoints
    // were waited for by their own disposal.
    waitWhileDeliveringTo(lock, client);
    return 0;
}

std::vector<MIDIEndpointRef> MIDIServer::sources() const {
    std::lock_guard lock(mutex_);
    return sources_;
}

std::vector<MIDIEndpointRef> MIDIServer::destinations() const {
    std::lock_guard lock(mutex_);
    return destinations_;
}

// One lookup for both property maps, chosen by the member pointer: getInteger passes integers,
// getString passes strings. A property stored in the other map counts as unknown, and a null out
// just tests that the property exists.
template <class Value>
OSStatus MIDIServer::getProperty(MIDIObjectRef ref, std::map<std::string, Value, std::less<>> Object::*values,
                                 std::string_view property, Value* out) const {
    std::lock_guard lock(mutex_);
    const Object* object = find(ref);
    if (!object) return kMIDIObjectNotFound;
    auto it = (object->*values).find(property);
    if (it == (object->*values).end()) return kMIDIUnknownProperty;
    if (out) *out = it->second;
    return 0;
}

void MIDIServer::enqueuePropertyChangedLocked(const Object& object, std::string_view property) {
    MIDIObjectType type = object.kind == Kind::source        ? kMIDIObjectType_Source
                          : object.kind == Kind::destination ? kMIDIObjectType_Destination
                                                             : kMIDIObjectType_Other;
    enqueueNotificationLocked(kMIDIMsgPropertyChanged, object.ref, type, property);
}

OSStatus MIDIServer::getInteger(MIDIObjectRef ref, std::string_view property, std::int32_t* out) const {
    return getProperty(ref, &Object::integers, property, out);
}

OSStatus MIDIServer::setInteger(MIDIObjectRef ref, std::string_view property, std::int32_t value) {
    // Visibility has effects beyond the stored value, so setPrivate does the whole job, including
    // its own locking and waking.
    if (property == kMIDIPropertyPrivate) return setPrivate(ref, value);
    {
        std::lock_guard lock(mutex_);
        Object* object = find(ref);
        if (!object) return kMIDIObjectNotFound;
        if (property == kMIDIPropertyUniqueID) {
            for (const auto& [otherRef, other] : objects_) {
                // Setting an object's own id again is allowed; an id held by another object is
                // refused before anything is stored.
                if (otherRef == ref) continue;
                auto it = other.integers.find(kMIDIPropertyUniqueID);
                if (it != other.integers.end() && it->second == value) return kMIDIIDNotUnique;
            }
        }
        object->integers.insert_or_assign(std::string(property), value);
        enqueuePropertyChangedLocked(*object, property);
    }
    wake_.notify_one();
    return 0;
}

// Hiding one of our virtual endpoints takes it out of the enumeration and withdraws it from
// the backend; showing it again lists and publishes it anew. Another program's endpoint keeps
// the value as a plain property.
OSStatus MIDIServer::setPrivate(MIDIObjectRef ref, std::int32_t value) {
    const bool hide = value != 0;
    bool changed = false;
    bool isSource = false;
    std::string name;
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        Object* object = find(ref);
        if (!object) return kMIDIObjectNotFound;
        const bool isEndpoint = object->kind == Kind::source || object->kind == Kind::destination;
        auto previous = object->integers.find(kMIDIPropertyPrivate);
        const bool wasHidden = previous != object->integers.end() && previous->second != 0;
        object->integers.insert_or_assign(std::string(kMIDIPropertyPrivate), value);
        enqueuePropertyChangedLocked(*object, kMIDIPropertyPrivate);
        // Only a real change of visibility counts: going from 1 to 2 stores the value but leaves
        // the lists alone, and an absent property counts as shown. An endpoint shown again goes to
        // the end of its list, so its index may differ from before.
        if (isEndpoint && object->owner != 0 && hide != wasHidden) {
            changed = true;
            isSource = object->kind == Kind::source;
            auto& list = isSource ? sources_ : destinations_;
            if (hide) std::erase(list, ref);
            else list.push_back(ref);
            auto found = object->strings.find(kMIDIPropertyName);
            if (found != object->strings.end()) name = found->second;
            backend = backend_.get();
        }
    }
    wake_.notify_one();
    if (!changed || !backend) return 0;
    if (hide) backend->disposeVirtualEndpoint(ref);
    else return backend->createVirtualEndpoint(ref, isSource, name);
    return 0;
}

OSStatus MIDIServer::getString(MIDIObjectRef ref, std::string_view property, std::string* out) const {
    return getProperty(ref, &Object::strings, property, out);
}

OSStatus MIDIServer::setString(MIDIObjectRef ref, std::string_view property, std::string_view value) {
    {
        std::lock_guard lock(mutex_);
        Object* object = find(ref);
        if (!object) return kMIDIObjectNotFound;
        object->strings.insert_or_assign(std::string(property), std::string(value));
        enqueuePropertyChangedLocked(*object, property);
    }
    wake_.notify_one();
    return 0;
}

OSStatus MIDIServer::createInputPort(MIDIClientRef client, std::string_view name, MIDIPortRef* out,
                                     MIDIReadBlock block) {
    if (!out) return kMIDIParamErr;
    std::lock_guard lock(mutex_);
    const Object* owner = find(client, Kind::client);
    if (!owner) return kMIDIInvalidClient;
    Object& port = addPortLocked(Kind::inputPort, client, name);
    if (block) port.readBlock = std::make_shared<MIDIReadBlock>(std::move(block));
    *out = port.ref;
    return 0;
}

OSStatus MIDIServer::createOutputPort(MIDIClientRef client, std::string_view name, MIDIPortRef* out) {
    if (!out) return kMIDIParamErr;
    std::lock_guard lock(mutex_);
    const Object* owner = find(client, Kind::client);
    if (!owner) return kMIDIInvalidClient;
    *out = addPortLocked(Kind::outputPort, client, name).ref;
    return 0;
}

OSStatus MIDIServer::connectSource(MIDIPortRef portRef, MIDIEndpointRef sourceRef, void* refCon) {
    std::string externalKey;
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        Object* port = find(portRef, Kind::inputPort);
        if (!port) return kMIDIInvalidPort;
        Object* source = find(sourceRef, Kind::source);
        if (!source) return kMIDIUnknownEndpoint;
        if (port->connections.contains(sourceRef)) {
            // Connecting again only replaces the refCon; the count must stay, or one disconnect
            // would not bring it back to zero.
            port->connections[sourceRef] = refCon;
            return 0;
        }
        port->connections.emplace(sourceRef, refCon);
        // Counted for other programs' sources only. Two ports on one source take the count to 1
        // and then 2, and the backend is told to connect just at 1; disconnectSource tells it to
        // stop when the count is back at 0.
        if (source->owner == 0 && ++sourceConnectionCounts_[sourceRef] == 1) {
            externalKey = source->externalKey;
            backend = backend_.get();
        }
    }
    if (backend) backend->connectSource(externalKey);
    return 0;
}

OSStatus MIDIServer::disconnectSource(MIDIPortRef portRef, MIDIEndpointRef sourceRef) {
    std::string externalKey;
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        Object* port = find(portRef, Kind::inputPort);
        if (!port) return kMIDIInvalidPort;
        if (port->connections.erase(sourceRef) == 0) return kMIDINoConnection;
        const Object* source = find(sourceRef);
        if (source && source->owner == 0 && --sourceConnectionCounts_[sourceRef] == 0) {
            sourceConnectionCounts_.erase(sourceRef);
            externalKey = source->externalKey;
            backend = backend_.get();
        }
    }
    if (backend) backend->disconnectSource(externalKey);
    return 0;
}

OSStatus MIDIServer::disposePort(MIDIPortRef portRef) {
    std::vector<MIDIEndpointRef> connected;
    {
        std::lock_guard lock(mutex_);
        Object* port = find(portRef);
        if (!port || (port->kind != Kind::inputPort && port->kind != Kind::outputPort)) return kMIDIInvalidPort;
        // Copied because disconnectSource erases from this map and takes mutex_ itself. An output
        // port has no connections, so its list stays empty.
        for (auto& [source, refCon] : port->connections) connected.push_back(source);
    }
    for (MIDIEndpointRef source : connected) disconnectSource(portRef, source);
    std::unique_lock lock(mutex_);
    objects_.erase(portRef);
    waitWhileDeliveringTo(lock, portRef);
    return 0;
}

// A block of the disposed object may be running on the receive thread; the
// caller returns only after it has finished (unless the caller is that block).
void MIDIServer::waitWhileDeliveringTo(std::unique_lock<std::mutex>& lock, MIDIObjectRef target) {
    // A block that disposes of its own port would otherwise wait for itself to end. Deliveries to
    // other objects do not hold the caller up.
    if (isReceiveThread()) return;
    idle_.wait(lock, [this, target] { return delivering_ != target; });
}

OSStatus MIDIServer::createVirtual(MIDIClientRef client, std::string_view name, bool isSource,
                                   MIDIEndpointRef* out, MIDIReadBlock block) {
    if (!out) return kMIDIParamErr;
    MIDIEndpointRef ref = 0;
    std::string endpointName(name);
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        const Object* owner = find(client, Kind::client);
        if (!owner) return kMIDIInvalidClient;
        Object endpoint;
        endpoint.kind = isSource ? Kind::source : Kind::destination;
        endpoint.ref = ref = nextRef();
        endpoint.owner = client;
        endpoint.strings.emplace(std::string(kMIDIPropertyName), endpointName);
        endpoint.strings.emplace(std::string(kMIDIPropertyDisplayName), endpointName);
        auto clientName = owner->strings.find(kMIDIPropertyName);
        endpoint.strings.emplace(std::string(kMIDIPropertyManufacturer),
                                 clientName == owner->strings.end() ? std::string() : clientName->second);
        // The ref in the text gives two endpoints of the same name different keys. The new object
        // is not in the table yet, so the search does not see it.
        endpoint.integers.emplace(std::string(kMIDIPropertyUniqueID),
                                  uniqueIDFor("virtual:" + std::to_string(ref) + ":" + endpointName));
        if (block) endpoint.readBlock = std::make_shared<MIDIReadBlock>(std::move(block));
        // Entered before the backend is told, as that call runs without the lock. A refusal takes
        // the object out of the table and the list again, and out is written only on success.
        objects_.emplace(ref, std::move(endpoint));
        (isSource ? sources_ : destinations_).push_back(ref);
        backend = backend_.get();
    }
    OSStatus status = backend ? backend->createVirtualEndpoint(ref, isSource, endpointName) : 0;
    if (status != 0) {
        std::lock_guard lock(mutex_);
        objects_.erase(ref);
        std::erase(isSource ? sources_ : destinations_, ref);
        return status;
    }
    *out = ref;
    {
        // Announced only now, so that clients do not hear of an endpoint the backend refused.
        std::lock_guard lock(mutex_);
        enqueueNotificationLocked(kMIDIMsgObjectAdded, ref, endpointType(isSource), {});
        enqueueNotificationLocked(kMIDIMsgSetupChanged, 0, kMIDIObjectType_Other, {});
    }
    wake_.notify_one();
    return 0;
}

OSStatus MIDIServer::disposeEndpoint(MIDIEndpointRef ref) {
    MIDIBackend* backend = nullptr;
    bool isSource = false;
    std::vector<MIDIPortRef> connectedPorts;
    {
        std::lock_guard lock(mutex_);
        Object* endpoint = find(ref);
        if (!endpoint || (endpoint->kind != Kind::source && endpoint->kind != Kind::destination))
            return kMIDIUnknownEndpoint;
        if (endpoint->owner == 0) return kMIDINotPermitted; // another program's endpoint
        isSource = endpoint->kind == Kind::source;
        // Ports connect to sources only, so for a destination this stays empty.
        for (auto& [portRef, port] : objects_)
            if (port.kind == Kind::inputPort && port.connections.contains(ref)) connectedPorts.push_back(portRef);
        backend = backend_.get();
    }
    for (MIDIPortRef port : connectedPorts) disconnectSource(port, ref);
    if (backend) backend->disposeVirtualEndpoint(ref);
    std::unique_lock lock(mutex_);
    objects_.erase(ref);
    std::erase(isSource ? sources_ : destinations_, ref);
    enqueueNotificationLocked(kMIDIMsgObjectRemoved, ref, endpointType(isSource), {});
    enqueueNotificationLocked(kMIDIMsgSetupChanged, 0, kMIDIObjectType_Other, {});
    wake_.notify_one();
    waitWhileDeliveringTo(lock, ref);
    return 0;
}

OSStatus MIDIServer::send(MIDIPortRef portRef, MIDIEndpointRef destinationRef, const MIDIPacketList* list) {
    if (!list) return kMIDIParamErr;
    std::string externalKey;
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        const Object* port = find(portRef, Kind::outputPort);
        if (!port) return kMIDIInvalidPort;
        const Object* destination = find(destinationRef, Kind::destination);
        if (!destination) return kMIDIUnknownEndpoint;
        if (destination->owner != 0) {
            // A virtual destination of this process gets its packets through the queue; another
            // program's is sent to on the caller's thread, outside the lock.
            enqueuePacketsLocked(destinationRef, nullptr, list);
        } else {
            externalKey = destination->externalKey;
            backend = backend_.get();
        }
    }
    if (backend) return backend->send(externalKey, list);
    wake_.notify_one();
    return 0;
}

OSStatus MIDIServer::received(MIDIEndpointRef sourceRef, const MIDIPacketList* list) {
    if (!list) return kMIDIParamErr;
    MIDIBackend* backend = nullptr;
    {
        std::lock_guard lock(mutex_);
        const Object* source = find(sourceRef, Kind::source);
        if (!source) return kMIDIUnknownEndpoint;
        if (source->owner == 0) return kMIDINotPermitted;
        // Local delivery is arranged here under the lock, and publish reaches other programs after
        // it is released. The status returned is the backend's alone.
        fanOutLocked(sourceRef, list);
        backend = backend_.get();
    }
    wake_.notify_one();
    return backend ? backend->publish(sourceRef, list) : 0;
}

MIDIEndpointRef MIDIServer::addExternalEndpoint(bool isSource, const std::string& key, const std::string& name,
                                                const std::map<std::string, std::string>& strings) {
    MIDIEndpointRef ref = 0;
    {
        std::lock_guard lock(mutex_);
        // A key already known returns its ref; the name and properties given now are ignored and
        // nothing is announced.
        if (auto it = externalByKey_.find(key); it != externalByKey_.end()) return it->second;
        Object endpoint;
        endpoint.kind = isSource ? Kind::source : Kind::destination;
        endpoint.ref = ref = nextRef();
        // Unlike createVirtual, no owner is set here; owner 0 is how the rest of the server knows
        // another program's endpoint.
        endpoint.externalKey = key;
        endpoint.strings.emplace(std::string(kMIDIPropertyName), name);
        for (const auto& [property, value] : strings) endpoint.strings.insert_or_assign(property, value);
        endpoint.integers.emplace(std::string(kMIDIPropertyUniqueID),
                                  uniqueIDFor((isSource ? "source:" : "destination:") + key));
        objects_.emplace(ref, std::move(endpoint));
        (isSource ? sources_ : destinations_).push_back(ref);
        externalByKey_.emplace(key, ref);
        enqueueNotificationLocked(kMIDIMsgObjectAdded, ref, endpointType(isSource), {});
    }
    wake_.notify_one();
    return ref;
}

void MIDIServer::removeExternalEndpoint(const std::string& key) {
    std::unique_lock lock(mutex_);
    auto it = externalByKey_.find(key);
    if (it == externalByKey_.end()) return;
    MIDIEndpointRef ref = it->second;
    externalByKey_.erase(it);
    const Object* endpoint = find(ref);
    // Read before the erase below, since both the list and the notification need it.
    bool isSource = endpoint && endpoint->kind == Kind::source;
    // Connections are dropped directly and the backend is not told to disconnect, as a removal is
    // reported to the server and not asked of the transport. The count goes with them.
    for (auto& [portRef, port] : objects_) port.connections.erase(ref);
    sourceConnectionCounts_.erase(ref);
    objects_.erase(ref);
    std::erase(isSource ? sources_ : destinations_, ref);
    enqueueNotificationLocked(kMIDIMsgObjectRemoved, ref, endpointType(isSource), {});
    lock.unlock();
    wake_.notify_one();
}

// Gives nullopt once the endpoint is removed, which the in-process and combined backends turn into
// an unknown-endpoint error for a send.
std::optional<MIDIEndpointRef> MIDIServer::externalEndpoint(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = externalByKey_.find(key);
    if (it == externalByKey_.end()) return std::nullopt;
    return it->second;
}

} // namespace platform
