// The delivery side of the MIDI server: the queue, the receive thread and
// the calls through which backends hand over what arrived.

#include "platform/coremidi/MIDIServer.hpp"

#include <cstring>

namespace platform {

// Notifying after the lock is released keeps the receive thread from waking only to block on
// mutex_. With no client holding a notify block nothing is queued, and the wait predicate in
// receiveLoop sends the thread back to sleep.
void MIDIServer::notifySetupChanged() {
    {
        std::lock_guard lock(mutex_);
        enqueueNotificationLocked(kMIDIMsgSetupChanged, 0, kMIDIObjectType_Other, {});
    }
    wake_.notify_one();
}

void MIDIServer::deliverFromSource(MIDIEndpointRef source, const MIDIPacketList* list) {
    {
        std::lock_guard lock(mutex_);
        fanOutLocked(source, list);
    }
    wake_.notify_one();
}

namespace {
// Builds a one-packet list in `storage`.
const MIDIPacketList* onePacketList(std::vector<std::uint8_t>& storage, MIDITimeStamp time,
                                    const std::uint8_t* bytes, std::size_t count) {
    // A one-packet list takes 4 bytes for the packet count, 10 for the packet's time stamp and
    // length, then the data: count + 14. The 16 extra bytes therefore always leave room, so 3 data
    // bytes use 17 of 19.
    storage.assign(count + 16, 0);
    auto* list = reinterpret_cast<MIDIPacketList*>(storage.data());
    MIDIPacket* packet = MIDIPacketListInit(list);
    MIDIPacketListAdd(list, storage.size(), packet, time, count, bytes);
    return list;
}
} // namespace

void MIDIServer::deliverFromSource(MIDIEndpointRef source, MIDITimeStamp time, const std::uint8_t* bytes,
                                   std::size_t count) {
    // One buffer per calling thread, reused between calls. The list points into it, which holds
    // only because the overload below copies the packets into the queue before it returns.
    thread_local std::vector<std::uint8_t> storage;
    deliverFromSource(source, onePacketList(storage, time, bytes, count));
}

void MIDIServer::deliverToDestination(MIDIEndpointRef destination, const MIDIPacketList* list) {
    {
        std::lock_guard lock(mutex_);
        const Object* object = find(destination, Kind::destination);
        // Owner 0 marks an endpoint of another program, which has no read block here. Returning
        // early also skips the wake-up, as nothing was queued.
        if (!object || object->owner == 0) return;
        enqueuePacketsLocked(destination, nullptr, list);
    }
    wake_.notify_one();
}

void MIDIServer::deliverToDestination(MIDIEndpointRef destination, MIDITimeStamp time, const std::uint8_t* bytes,
                                      std::size_t count) {
    thread_local std::vector<std::uint8_t> storage;
    deliverToDestination(destination, onePacketList(storage, time, bytes, count));
}

// Queues a separate copy for each connected input port, since each carries the refCon of its own
// connection. Caller holds mutex_.
void MIDIServer::fanOutLocked(MIDIEndpointRef source, const MIDIPacketList* list) {
    for (auto& [portRef, port] : objects_) {
        if (port.kind != Kind::inputPort) continue;
        auto it = port.connections.find(source);
        if (it != port.connections.end()) enqueuePacketsLocked(portRef, it->second, list);
    }
}

// A recycled buffer keeps its capacity, so refilling it usually needs no allocation; its old
// contents are overwritten by the caller.
std::vector<std::uint8_t> MIDIServer::takeBufferLocked() {
    if (spareBuffers_.empty()) return {};
    std::vector<std::uint8_t> buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return buffer;
}

void MIDIServer::enqueuePacketsLocked(MIDIObjectRef target, void* refCon, const MIDIPacketList* list) {
    Item item;
    item.type = Item::Type::packets;
    item.target = target;
    item.refCon = refCon;
    item.bytes = takeBufferLocked();
    const std::size_t size = MIDIPacketListByteSize(list);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(list);
    item.bytes.assign(begin, begin + size);
    // One packet of 3 bytes measures 17 bytes and is padded to 272; a list already longer than 272
    // keeps its size.
    item.bytes.resize(std::max(size, sizeof(MIDIPacketList)), 0); // the list record is readable whole
    enqueueLocked(std::move(item));
}

void MIDIServer::enqueueNotificationLocked(MIDINotificationMessageID id, MIDIObjectRef object, MIDIObjectType type,
                                           std::string_view property) {
    for (auto& [ref, client] : objects_) {
        if (client.kind != Kind::client || !client.notifyBlock) continue;
        Item item;
        item.type = Item::Type::notification;
        item.target = ref;
        // The text is copied because the view may not outlive the call. The record's own pointer
        // is filled in only at delivery.
        item.propertyName = std::string(property);
        MIDIObjectPropertyChangeNotification record;
        record.messageID = id;
        record.messageSize =
            id == kMIDIMsgPropertyChanged ? sizeof(MIDIObjectPropertyChangeNotification) : sizeof(MIDINotification);
        record.object = object;
        record.objectType = type;
        // The full record is stored for every message id, so receiveLoop can copy back a fixed
        // size; messageSize tells the client how much of it is meaningful.
        item.bytes.resize(sizeof(record));
        std::memcpy(item.bytes.data(), &record, sizeof(record));
        enqueueLocked(std::move(item));
    }
}

// Does not wake the receive thread; the callers here signal wake_ once they have dropped the lock.
void MIDIServer::enqueueLocked(Item item) { queue_.push_back(std::move(item)); }

void MIDIServer::receiveLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over pending work: items still queued are left undelivered.
        if (stopping_) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        // The target is looked up at delivery, not when queued, so an item whose object has since
        // gone is dropped. The pointer must not be used after the unlock below, when objects_ may
        // change; the shared_ptr copies keep the block alive instead.
        const Object* target = find(item.target);
        std::shared_ptr<MIDIReadBlock> readBlock;
        std::shared_ptr<MIDINotifyBlock> notifyBlock;
        if (target && item.type == Item::Type::packets) readBlock = target->readBlock;
        if (target && item.type == Item::Type::notification) notifyBlock = target->notifyBlock;
        if (readBlock || notifyBlock) {
            // Set before unlocking, so another thread that takes the lock can see whose block is
            // running.
            delivering_ = item.target;
            lock.unlock();
            if (readBlock) {
                (*readBlock)(reinterpret_cast<const MIDIPacketList*>(item.bytes.data()), item.refCon);
            } else {
                MIDIObjectPropertyChangeNotification record;
                std::memcpy(&record, item.bytes.data(), sizeof(record));
                // Points into the item's own string, which lives until this pass of the loop ends.
                record.propertyName = item.propertyName.c_str();
                (*notifyBlock)(reinterpret_cast<const MIDINotification*>(&record));
            }
            // Released while unlocked, because this may be the last reference and destroying a
            // block runs its captures' destructors. It also happens before delivering_ is cleared.
            readBlock.reset();
            notifyBlock.reset();
            lock.lock();
            delivering_ = 0;
        }
        if (item.type == Item::Type::packets && spareBuffers_.size() < 64) spareBuffers_.push_back(std::move(item.bytes));
        // delivering_ is 0 again here, so waiters wake after each item and not just when the queue
        // drains.
        if (queue_.empty() || delivering_ == 0) idle_.notify_all();
    }
}

} // namespace platform
