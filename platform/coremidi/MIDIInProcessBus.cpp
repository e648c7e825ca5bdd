/*
 * Stands in for a MIDI transport with memory alone: a backend whose send and publish append to one
 * process-wide record, and static bus functions that play the other programs against the shared
 * server. Incoming packets bypass the backend and enter the server directly, so connecting a
 * source needs no work here. Outgoing ones are filed by endpoint ref, read back with sent and
 * dropped by clearSent. Call activate first, because endpoints and packets go to whichever backend
 * the shared server runs.
 */
#include "platform/coremidi/MIDIInProcessBus.hpp"

#include "platform/coremidi/MIDIBackendFactory.hpp"
#include "platform/coremidi/MIDIServer.hpp"

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// What reached other programs on the bus, by endpoint.
struct SentRecord {
    std::mutex mutex;
    std::map<MIDIEndpointRef, std::vector<MIDIBusPacket>> packets;
    // Lets removeEndpoint go from a ref back to the key the server knows the endpoint by.
    std::map<std::string, MIDIEndpointRef> endpointByKey;

    static SentRecord& shared() {
        static SentRecord record;
        return record;
    }
    void add(MIDIEndpointRef endpoint, const MIDIPacketList* list) {
        // Unpacked before the lock is taken, so copying the bytes out of the list holds up no
        // other thread.
        auto packets = MIDIInProcessBus::packetsOf(list);
        std::lock_guard lock(mutex);
        auto& to = this->packets[endpoint];
        to.insert(to.end(), packets.begin(), packets.end());
    }
};

class InProcessMIDIBackend final : public MIDIBackend {
public:
    MIDIBackendKind kind() const noexcept override { return MIDIBackendKind::inProcess; }
    bool start(MIDIServer& server, const std::string&) override {
        server_ = &server;
        return true;
    }
    void stop() override { server_ = nullptr; }
    OSStatus connectSource(const std::string&) override { return 0; }
    OSStatus disconnectSource(const std::string&) override { return 0; }
    OSStatus send(const std::string& destinationKey, const MIDIPacketList* list) override {
        if (!server_) return kMIDIServerStartErr;
        auto endpoint = server_->externalEndpoint(destinationKey);
        if (!endpoint) return kMIDIUnknownEndpoint;
        // Filed under the ref, not the key, since that is what a caller of sent holds.
        SentRecord::shared().add(*endpoint, list);
        return 0;
    }
    OSStatus createVirtualEndpoint(MIDIEndpointRef, bool, const std::string&) override { return 0; }
    void disposeVirtualEndpoint(MIDIEndpointRef) override {}
    OSStatus publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        SentRecord::shared().add(source, list);
        return 0;
    }

private:
    MIDIServer* server_ = nullptr;
};

// Keeps keys apart when names repeat: the first two endpoints, both called Keys, become bus:1:Keys
// and bus:2:Keys. With equal keys addExternalEndpoint would hand back the first one's ref.
std::atomic<unsigned> endpointCounter{0};

MIDIEndpointRef createExternal(bool isSource, const std::string& name, MIDIUniqueID uniqueID,
                               const std::map<std::string, std::string>& properties) {
    auto& server = MIDIServer::shared();
    std::string key = "bus:" + std::to_string(++endpointCounter) + ":" + name;
    MIDIEndpointRef ref = server.addExternalEndpoint(isSource, key, name, properties);
    // An id that another object already has is refused by setInteger, and the endpoint then keeps
    // the id derived from its key.
    if (uniqueID != 0) server.setInteger(ref, kMIDIPropertyUniqueID, uniqueID);
    // addExternalEndpoint queues only the object-added message, so the setup change is announced
    // here.
    server.notifySetupChanged();
    std::lock_guard lock(SentRecord::shared().mutex);
    SentRecord::shared().endpointByKey[key] = ref;
    return ref;
}

} // namespace

std::unique_ptr<MIDIBackend> makeInProcessMIDIBackend() { return std::make_unique<InProcessMIDIBackend>(); }

void MIDIInProcessBus::activate() {
    MIDIServer::useBackend(MIDIBackendKind::inProcess);
    // Comes after the switch so that packets sent while the old objects were torn down are dropped
    // too.
    clearSent();
}

MIDIEndpointRef MIDIInProcessBus::createSource(const std::string& name, MIDIUniqueID uniqueID,
                                               const std::map<std::string, std::string>& properties) {
    return createExternal(true, name, uniqueID, properties);
}

MIDIEndpointRef MIDIInProcessBus::createDestination(const std::string& name, MIDIUniqueID uniqueID,
                                                    const std::map<std::string, std::string>& properties) {
    return createExternal(false, name, uniqueID, properties);
}

void MIDIInProcessBus::removeEndpoint(MIDIEndpointRef endpoint) {
    std::string key;
    {
        std::lock_guard lock(SentRecord::shared().mutex);
        for (auto& [k, ref] : SentRecord::shared().endpointByKey)
            if (ref == endpoint) key = k;
    }
    // A ref not created on the bus, such as one of our virtual endpoints, has no key and is left
    // alone.
    if (key.empty()) return;
    MIDIServer::shared().removeExternalEndpoint(key);
    MIDIServer::shared().notifySetupChanged();
}

void MIDIInProcessBus::inject(MIDIEndpointRef source, const MIDIPacketList* list) {
    MIDIServer::shared().deliverFromSource(source, list);
}

void MIDIInProcessBus::inject(MIDIEndpointRef source, const std::vector<MIDIBusPacket>& packets) {
    std::vector<std::uint8_t> storage;
    inject(source, makePacketList(storage, packets));
}

void MIDIInProcessBus::sendToVirtualDestination(MIDIEndpointRef destination,
                                                const std::vector<MIDIBusPacket>& packets) {
    std::vector<std::uint8_t> storage;
    MIDIServer::shared().deliverToDestination(destination, makePacketList(storage, packets));
}

std::vector<MIDIBusPacket> MIDIInProcessBus::sent(MIDIEndpointRef endpoint) {
    auto& record = SentRecord::shared();
    std::lock_guard lock(record.mutex);
    auto it = record.packets.find(endpoint);
    // A copy, so the caller reads it without the lock; an endpoint nothing was sent to gives an
    // empty list.
    return it == record.packets.end() ? std::vector<MIDIBusPacket>{} : it->second;
}

void MIDIInProcessBus::clearSent() {
    auto& record = SentRecord::shared();
    std::lock_guard lock(record.mutex);
    record.packets.clear();
}

bool MIDIInProcessBus::waitUntilDelivered(std::chrono::milliseconds timeout) {
    return MIDIServer::shared().waitUntilIdle(timeout);
}

const MIDIPacketList* MIDIInProcessBus::makePacketList(std::vector<std::uint8_t>& storage,
                                                       const std::vector<MIDIBusPacket>& packets) {
    // Room for the list itself plus, for each packet, the fields before its data, its bytes and 4
    // more: two packets of 3 bytes add twice the offset of data plus 7.
    std::size_t size = sizeof(MIDIPacketList);
    for (const auto& packet : packets) size += offsetof(MIDIPacket, data) + packet.bytes.size() + 4;
    storage.assign(size, 0);
    auto* list = reinterpret_cast<MIDIPacketList*>(storage.data());
    MIDIPacket* current = MIDIPacketListInit(list);
    for (const auto& packet : packets)
        current = MIDIPacketListAdd(list, storage.size(), current, packet.timeStamp, packet.bytes.size(),
                                    packet.bytes.data());
    return list;
}

std::vector<MIDIBusPacket> MIDIInProcessBus::packetsOf(const MIDIPacketList* list) {
    std::vector<MIDIBusPacket> packets;
    if (!list) return packets;
    // Packets vary in length, so the next one is found from the current one and not by index; the
    // bytes are copied and outlive the list.
    const MIDIPacket* packet = list->packet;
    for (std::uint32_t i = 0; i < list->numPackets; ++i) {
        const std::uint8_t* data = MIDIPacketData(packet);
        packets.push_back({packet->timeStamp, std::vector<std::uint8_t>(data, data + packet->length)});
        packet = MIDIPacketNext(packet);
    }
    return packets;
}

} // namespace platform
