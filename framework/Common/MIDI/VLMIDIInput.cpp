// The input side of the MIDI object: sources, opening and closing inputs, and the receive path.

#include "framework/Common/MIDI/VLMIDI.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/MIDIEndpointProperties.hpp"
#include "framework/Common/MIDI/VLMIDIPacketIterator.hpp"

namespace {

// First bytes that the read path of an opened source hands on.
bool isDeliverable(std::uint8_t first) {
    if (first >= 0x80 && first <= 0xEF) return true;
    switch (first) {
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF6: case 0xF7:
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: return true;
    // Refuses 0xF4, 0xF5, 0xF9, 0xFD and 0xFF, and data bytes below 0x80 that stand where a status
    // belongs.
    default: return false;
    }
}

} // namespace

// Asks the system afresh at each call, so the order matches inputNames() only while no source
// comes or goes in between.
std::vector<MIDIUniqueID> VLMIDI::inputUIDs() const {
    std::vector<MIDIUniqueID> uids;
    for (const MIDIEndpointRef source : MIDIGetSources()) uids.push_back(endpointUniqueID(source));
    return uids;
}

std::vector<std::string> VLMIDI::inputNames() const {
    std::vector<std::string> names;
    for (const MIDIEndpointRef source : MIDIGetSources()) names.push_back(endpointName(source));
    return names;
}

std::optional<std::string> VLMIDI::inputName(MIDIUniqueID uid) const {
    for (const MIDIEndpointRef source : MIDIGetSources())
        if (endpointUniqueID(source) == uid) return endpointName(source);
    return std::nullopt;
}

MIDIUniqueID VLMIDI::uidForInputAtIndex(std::size_t index) const { return endpointUniqueID(MIDIGetSource(index)); }

std::vector<EndpointInfo> VLMIDI::inputInfos() const {
    std::vector<EndpointInfo> infos;
    for (const MIDIEndpointRef source : MIDIGetSources()) infos.push_back(EndpointInfo::fromEndpoint(source));
    return infos;
}

void VLMIDI::openInput(MIDIUniqueID uid) {
    // Each source's ID is read from the source itself: the list may change meanwhile (sources
    // come and go on other threads), so an index taken earlier may name another source by now.
    for (const MIDIEndpointRef source : MIDIGetSources()) {
        const MIDIUniqueID key = endpointUniqueID(source);
        // A uid of 0 matches every source, so one call can open them all.
        if (uid != 0 && uid != key) continue;
        {
            std::lock_guard lock(mapsMutex_);
            // The 0 is a placeholder until the port exists. closeInput takes only keys that are
            // also in endpoints_, so it passes over an input at this stage.
            inputPorts_[key] = 0;
        }
        MIDIPortRef port = 0;
        // Each port gets its own state, so a system-exclusive message spread over several packets
        // of one source cannot mix with bytes from another.
        auto state = std::make_shared<InputState>();
        // The handler holds a strong reference to this object, which therefore outlives any packet
        // still being received. shared_from_this requires that a shared_ptr already owns the
        // object.
        OSStatus status = MIDIInputPortCreateWithBlock(
            client_, inputPortName_, &port,
            [self = shared_from_this(), uid, state](const MIDIPacketList* list, void*) {
                self->receive(list, uid, *state, true);
            });
        if (status != noErr)
            VLLogTo(VLLogCategory::general(), OSLogType::info, "Error creating MIDI Input Port: " + std::to_string(status));
        MIDIPortConnectSource(port, source, nullptr);
        // The lock is taken again only for the map writes, so no system MIDI call above runs while
        // mapsMutex_ is held.
        std::lock_guard lock(mapsMutex_);
        inputPorts_[key] = port;
        endpoints_[key] = source;
    }
}

// The first source with this name wins. If none matches, the call falls through to 0 and opens
// every source.
void VLMIDI::openInput(const std::string& name) {
    for (const MIDIEndpointRef source : MIDIGetSources()) {
        if (endpointName(source) == name) {
            openInput(endpointUniqueID(source));
            return;
        }
    }
    openInput(MIDIUniqueID{0});
}

void VLMIDI::openInputIndex(std::size_t index) {
    // The bound check keeps a bad index from turning into the id that opens everything.
    if (index < MIDIGetNumberOfSources()) openInput(uidForInputAtIndex(index));
}

// Works in two phases: the matching keys are collected under the lock, then each input is
// disconnected and disposed without it. The lock is taken briefly for each map access, since
// inputName and the system calls need not hold up other users of the maps.
void VLMIDI::closeInput(MIDIUniqueID uid) {
    std::optional<std::string> name = inputName(uid);
    // 0 stands for every recorded input, as when opening.
    if (!name && uid != 0) {
        VLLogTo(VLLogCategory::midi(), OSLogType::info,
                             "Trying to close midi input " + std::to_string(uid) + ", but no name was found");
        return;
    }
    std::vector<MIDIUniqueID> keys;
    {
        std::lock_guard lock(mapsMutex_);
        // Collecting keys first also lets the loop below erase entries without disturbing this
        // iteration.
        for (const auto& [key, port] : inputPorts_)
            if ((uid == 0 || key == uid) && endpoints_.contains(key)) keys.push_back(key);
    }
    if (uid != 0) VLLogTo(VLLogCategory::midi(), OSLogType::info, "Closing MIDI Input '" + *name + "'");
    for (MIDIUniqueID key : keys) {
        // name is dereferenced only for a nonzero uid, where the check above has made sure of it.
        // When closing all, a source may have vanished, and its name then reads as empty in the
        // log.
        const std::string keyName = uid != 0 ? *name : inputName(key).value_or("");
        if (uid == 0) VLLogTo(VLLogCategory::midi(), OSLogType::info, "Closing MIDI Input '" + keyName + "'");
        MIDIPortRef port = 0;
        MIDIEndpointRef endpoint = 0;
        {
            std::lock_guard lock(mapsMutex_);
            port = inputPorts_[key];
            endpoint = endpoints_[key];
        }
        // Disconnecting comes before disposal because it needs a port that still exists.
        OSStatus status = MIDIPortDisconnectSource(port, endpoint);
        if (status == noErr) {
            {
                std::lock_guard lock(mapsMutex_);
                endpoints_.erase(key);
                inputPorts_.erase(key);
            }
            VLLogTo(VLLogCategory::midi(), OSLogType::info,
                                 "Disconnected " + keyName + " and removed it from endpoints and input ports");
        } else {
            VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error disconnecting MIDI port: " + std::to_string(status));
        }
        status = MIDIPortDispose(port);
        if (status == noErr) VLLogTo(VLLogCategory::midi(), OSLogType::info, "Disposed " + keyName);
        else VLLogTo(VLLogCategory::midi(), OSLogType::error, "Error displosing  MIDI port: " + std::to_string(status));
    }
}

// As with opening by name, a name that matches no source falls through to 0 and closes every
// recorded input.
void VLMIDI::closeInput(const std::string& name) {
    const auto names = inputNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            closeInput(uidForInputAtIndex(i));
            return;
        }
    }
    closeInput(MIDIUniqueID{0});
}

void VLMIDI::closeInputIndex(std::size_t index) {
    // An index past the sources names no input (its id would read 0, which stands for all).
    if (index < MIDIGetNumberOfSources()) closeInput(uidForInputAtIndex(index));
}

void VLMIDI::closeInput() { closeInput(MIDIUniqueID{0}); }

// Walks the sources present now, while closeInput() walks the recorded inputs. A source that was
// never opened yields no keys and is only logged.
void VLMIDI::closeAllInputs() {
    VLLogTo(VLLogCategory::midi(), OSLogType::info, "Closing All Inputs");
    for (MIDIUniqueID uid : inputUIDs()) closeInput(uid);
}

// The read path of an input: each packet is parsed whole, passed through the
// transformers (opened sources only) and delivered event by event.
void VLMIDI::receive(const MIDIPacketList* list, MIDIUniqueID fromInput, InputState& state, bool fromOpenedSource) {
    // state must belong to this one input: parse keeps unfinished system-exclusive data in it from
    // one packet to the next and reuses its event storage.
    VLMIDIPacketListIterator packets(list);
    while (const MIDIPacket* packet = packets.next()) {
        const std::size_t count = VLMIDIPacketIterator::parse(*packet, state.sysEx, state.events);
        // Loaded once per packet, so a changed transformer list takes effect at the next packet
        // and never halfway through one.
        auto transformers = fromOpenedSource ? transformers_.load() : nullptr;
        if (transformers && !transformers->empty()) {
            // Only the first count entries belong to this packet. They are copied because the
            // transformers consume and return whole vectors, which leaves the reusable storage in
            // place.
            std::vector<VLMIDIEvent> events(state.events.begin(),
                                            state.events.begin() + static_cast<std::ptrdiff_t>(count));
            // Transformers run in list order, each on the output of the one before, and may change
            // how many events there are.
            for (const auto& transformer : *transformers) events = transformer->transform(std::move(events));
            // Filtering comes after transforming, so an event that a transformer has emptied or
            // given a refused first byte is dropped too.
            for (const auto& event : events) deliver(event, fromInput, true);
        } else {
            for (std::size_t i = 0; i < count; ++i) deliver(state.events[i], fromInput, fromOpenedSource);
        }
    }
}

void VLMIDI::deliver(const VLMIDIEvent& event, MIDIUniqueID fromInput, bool filterStatus) {
    // The size test must come first, as data[0] does not exist in an empty event. With
    // filterStatus false even empty events go on to handleMIDIMessage.
    if (filterStatus && (event.data.empty() || !isDeliverable(event.data[0]))) return;
    handleMIDIMessage(event, fromInput);
}
