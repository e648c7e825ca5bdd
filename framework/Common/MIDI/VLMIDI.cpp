/*
 * Sets up the MIDI client, keeps the listener and transformer lists, and fans events and client
 * notifications out to the listeners. List changes build a new vector under listMutex_ and swap it
 * in atomically, while notify and handleMIDIMessage load one snapshot and loop over that without a
 * lock. The port and endpoint maps and the object's own system-exclusive state each have a
 * separate mutex, and their getters return copies.
 */
#include "framework/Common/MIDI/VLMIDI.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/coremidi/MIDINetworkSession.hpp"

#include <algorithm>

namespace {

template <class Item>
using PublishedList = std::atomic<std::shared_ptr<const std::vector<std::shared_ptr<Item>>>>;

// Publishes a copy of `list` with `item` appended; the caller holds the list lock.
template <class Item>
void publishAppended(PublishedList<Item>& list, std::shared_ptr<Item> item) {
    // Load, copy and store are three separate steps, so without the list lock two writers could
    // start from the same vector and one change would be lost. A reader still looping over the old
    // vector keeps it alive through its own shared_ptr.
    auto next = std::make_shared<std::vector<std::shared_ptr<Item>>>(*list.load());
    next->push_back(std::move(item));
    list.store(std::move(next));
}

// Publishes a copy of `list` without the entries equal to `item`; the caller holds the list lock.
template <class Item>
void publishRemoved(PublishedList<Item>& list, const Item& item) {
    auto next = std::make_shared<std::vector<std::shared_ptr<Item>>>(*list.load());
    // Equality is decided by the entry's isEqualTo, not by address, and each match goes, so an
    // item added twice disappears with one call. With no match an equal copy is published.
    std::erase_if(*next, [&](const auto& entry) { return entry->isEqualTo(item); });
    list.store(std::move(next));
}

} // namespace

VLMIDI::VLMIDI()
    : listeners_(std::make_shared<const ListenerList>()), transformers_(std::make_shared<const TransformerList>()) {}

// The client is created here and not in the constructor because createClient calls
// shared_from_this, which works only once a shared_ptr owns the object.
std::shared_ptr<VLMIDI> VLMIDI::create() {
    std::shared_ptr<VLMIDI> midi(new VLMIDI());
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Initializing MIDI");
    auto& session = MIDINetworkSession::defaultSession();
    session.setEnabled(true);
    session.setConnectionPolicy(MIDINetworkConnectionPolicy::anyone);
    if (midi->client_ == 0) midi->createClient();
    return midi;
}

void VLMIDI::createClient() {
    // The callback keeps the object alive for as long as the client exists.
    auto self = shared_from_this();
    OSStatus status = MIDIClientCreateWithBlock(
        clientName_, &client_, [self](const MIDINotification* notification) { self->notify(notification); });
    if (status != noErr)
        VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error creating MIDI client: " + std::to_string(status));
}

void VLMIDI::notify(const MIDINotification* notification) {
    if (!notification) return;
    auto listeners = listeners_.load();
    for (const auto& listener : *listeners) {
        switch (notification->messageID) {
        case kMIDIMsgSetupChanged: listener->receivedMIDISetupChange(); break;
        case kMIDIMsgPropertyChanged:
            // The message ID says that the notification is really the larger property-change
            // structure, which begins with the same header fields, so the cast is valid only in
            // this case.
            listener->receivedMIDIPropertyChange(
                *reinterpret_cast<const MIDIObjectPropertyChangeNotification*>(notification));
            break;
        default: listener->receivedMIDINotification(*notification); break;
        }
    }
}

std::map<MIDIUniqueID, MIDIPortRef> VLMIDI::inputPorts() const {
    // The lock covers the copying of the map; the caller then owns a copy that later opening or
    // closing does not change.
    std::lock_guard lock(mapsMutex_);
    return inputPorts_;
}

std::map<MIDIUniqueID, MIDIEndpointRef> VLMIDI::endpoints() const {
    std::lock_guard lock(mapsMutex_);
    return endpoints_;
}

bool VLMIDI::isReceivingSysEx() const {
    std::lock_guard lock(sysExMutex_);
    return sysEx_.isReceiving();
}

std::vector<std::uint8_t> VLMIDI::incomingSysEx() const {
    std::lock_guard lock(sysExMutex_);
    return sysEx_.bytes();
}

void VLMIDI::startReceivingSysEx(std::span<const std::uint8_t> data) {
    std::lock_guard lock(sysExMutex_);
    sysEx_.start(data);
}

void VLMIDI::stopReceivingSysEx() {
    std::lock_guard lock(sysExMutex_);
    sysEx_.stop();
}

void VLMIDI::addListener(std::shared_ptr<VLMIDIListener> listener) {
    // Null is refused here because the delivery loops and publishRemoved dereference each entry
    // without a check.
    if (!listener) return;
    std::lock_guard lock(listMutex_);
    publishAppended(listeners_, std::move(listener));
}

void VLMIDI::removeListener(const VLMIDIListener& listener) {
    std::lock_guard lock(listMutex_);
    publishRemoved(listeners_, listener);
}

void VLMIDI::clearListeners() {
    std::lock_guard lock(listMutex_);
    // Stores an empty list, not a null pointer, since readers dereference the loaded pointer
    // directly.
    listeners_.store(std::make_shared<const ListenerList>());
}

void VLMIDI::addTransformer(std::shared_ptr<VLMIDITransformer> transformer) {
    if (!transformer) return;
    std::lock_guard lock(listMutex_);
    publishAppended(transformers_, std::move(transformer));
}

void VLMIDI::removeTransformer(const VLMIDITransformer& transformer) {
    std::lock_guard lock(listMutex_);
    publishRemoved(transformers_, transformer);
}

void VLMIDI::clearTransformers() {
    std::lock_guard lock(listMutex_);
    transformers_.store(std::make_shared<const TransformerList>());
}

// The high four bits of the first byte choose the callback and the low four give the channel: 0x91
// 0x3C 0x64 becomes receivedMIDINoteOn(60, 100, 1, ...). A channel message with too few data bytes
// is dropped without a log entry. A listener added or removed by a callback takes effect from the
// next event, as this loop stays on its snapshot.
void VLMIDI::handleMIDIMessage(const VLMIDIEvent& event, MIDIUniqueID fromInput) {
    auto listeners = listeners_.load();
    if (listeners->empty()) return;
    const auto& d = event.data;
    const std::size_t n = d.size();
    const std::uint8_t first = n ? d[0] : 0;
    const std::uint8_t channel = first & 0x0F;
    const std::optional<MIDIUniqueID> port = fromInput;
    const std::uint64_t offset = event.offset;
    for (const auto& listener : *listeners) {
        // An event without bytes selects 0, which has no case of its own and so ends in the
        // default branch. That branch logs once per listener, not once per event.
        switch (n ? first >> 4 : 0) {
        case 0x8: if (n >= 3) listener->receivedMIDINoteOff(d[1], d[2], channel, port, offset); break;
        case 0x9: if (n >= 3) listener->receivedMIDINoteOn(d[1], d[2], channel, port, offset); break;
        case 0xA: if (n >= 3) listener->receivedMIDIAftertouch(d[1], d[2], channel, port, offset); break;
        case 0xB: if (n >= 3) listener->receivedMIDIController(d[1], d[2], channel, port, offset); break;
        case 0xC: if (n >= 2) listener->receivedMIDIProgramChange(d[1], channel, port, offset); break;
        case 0xD: if (n >= 2) listener->receivedMIDIAftertouch(d[1], channel, port, offset); break;
        case 0xE:
            // The first data byte holds the low seven bits and the second the high seven: 0x00
            // 0x40 gives 0 + 128 * 64 = 8192, the centre of the wheel.
            if (n >= 3)
                listener->receivedMIDIPitchWheel(static_cast<std::uint16_t>(d[1] + 128 * d[2]), channel, port, offset);
            break;
        case 0xF:
            // For system messages the low four bits are part of the status and not a channel, so
            // the whole message is passed on, status byte included. The five values listed here
            // fall through to the log entry instead.
            if (first != 0xF4 && first != 0xF5 && first != 0xF9 && first != 0xFD && first != 0xFF) {
                listener->receivedMIDISystemCommand(std::span<const std::uint8_t>(d.data(), n), port, offset);
                break;
            }
            [[fallthrough]];
        default: VLLogTo(VLLogCategory::midi(), OSLogType::info, "No usable status detected in handleMIDIMessage"); break;
        }
    }
}
