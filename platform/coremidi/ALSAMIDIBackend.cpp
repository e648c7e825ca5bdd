// The ALSA sequencer backend: other clients' ports are our sources and
// destinations (unique ids derive from client and port names, so they stay
// the same across runs), our virtual endpoints are ports of our own client,
// and the system announce port tells of ports coming and going.

#include "platform/coremidi/MIDIBackendFactory.hpp"
#include "platform/coremidi/MIDIServer.hpp"

#include <alsa/asoundlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Mirrors the sequencer's ports into the server's endpoint list and carries MIDI bytes both ways.
// A scan gives each foreign port a text key, and connects, disconnects and sends look up the
// port's current address by that key. Outgoing packets are encoded into events and sent at once;
// one thread polls for incoming events, decodes them and hands the bytes to the server. System
// events on that thread lead to a new scan. One mutex guards the lookup maps and is released
// before calls into the server. Connecting, sending and endpoint calls need a successful start
// first.
struct Address {
    int client = 0;
    int port = 0;
    // The defaulted comparison orders by client, then port, which lets an address be a map key:
    // 128:1 sorts before 129:0.
    auto operator<=>(const Address&) const = default;
};

class ALSAMIDIBackend final : public MIDIBackend {
public:
    ~ALSAMIDIBackend() override { stop(); }

    MIDIBackendKind kind() const noexcept override { return MIDIBackendKind::alsa; }

    // On failure seq_ is left null, so a later stop does nothing. The first scan finishes before
    // the receive thread exists, and later scans run on that thread, so two scans never overlap.
    bool start(MIDIServer& server, const std::string& programName) override {
        if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return false;
        }
        server_ = &server;
        snd_seq_set_client_name(seq_, programName.c_str());
        self_ = snd_seq_client_id(seq_);
        // Both ports are marked NO_EXPORT and lack the SUBS flags: subscriptions on them are made
        // from this client, not by others.
        inPort_ = snd_seq_create_simple_port(seq_, "input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        outPort_ = snd_seq_create_simple_port(seq_, "output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (inPort_ < 0 || outPort_ < 0) {
            snd_seq_close(seq_);
            seq_ = nullptr;
            return false;
        }
        // Subscribing to announcements before the first scan means that a port appearing during
        // the scan still raises an event, and so another scan.
        snd_seq_connect_from(seq_, inPort_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        snd_midi_event_new(65536, &decoder_);
        // Turns off running status, so each decoded message begins with its own status byte and
        // can be delivered alone.
        snd_midi_event_no_status(decoder_, 1);
        running_ = true;
        rescan();
        thread_ = std::thread([this] { receive(); });
        return true;
    }

    // Safe to repeat, as the destructor does, because a null seq_ returns at once. Must not be
    // called on the receive thread, which cannot join itself.
    void stop() override {
        if (!seq_) return;
        running_ = false;
        // The thread uses both seq_ and decoder_, so it has to end before either is released. Its
        // poll times out after 50 ms, which bounds the wait when no events arrive.
        if (thread_.joinable()) thread_.join();
        if (decoder_) snd_midi_event_free(decoder_);
        decoder_ = nullptr;
        snd_seq_close(seq_);
        seq_ = nullptr;
        server_ = nullptr;
    }

    OSStatus connectSource(const std::string& sourceKey) override {
        std::lock_guard lock(mutex_);
        auto it = addressByKey_.find(sourceKey);
        if (it == addressByKey_.end()) return kMIDIUnknownEndpoint;
        return snd_seq_connect_from(seq_, inPort_, it->second.client, it->second.port) < 0 ? kMIDINoConnection : 0;
    }

    OSStatus disconnectSource(const std::string& sourceKey) override {
        std::lock_guard lock(mutex_);
        auto it = addressByKey_.find(sourceKey);
        if (it == addressByKey_.end()) return kMIDIUnknownEndpoint;
        return snd_seq_disconnect_from(seq_, inPort_, it->second.client, it->second.port) < 0 ? kMIDINoConnection
                                                                                              : 0;
    }

    // Sends straight to the one address from the shared output port, so no subscription to the
    // destination is needed.
    OSStatus send(const std::string& destinationKey, const MIDIPacketList* list) override {
        std::lock_guard lock(mutex_);
        auto it = addressByKey_.find(destinationKey);
        if (it == addressByKey_.end()) return kMIDIUnknownEndpoint;
        return output(list, outPort_, &it->second);
    }

    OSStatus createVirtualEndpoint(MIDIEndpointRef endpoint, bool isSource, const std::string& name) override {
        std::lock_guard lock(mutex_);
        // Directions are seen from the other client: it reads from our virtual source and writes
        // to our virtual destination.
        const unsigned caps = isSource ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                       : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        int port = snd_seq_create_simple_port(seq_, name.c_str(), caps,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) return kMIDIServerStartErr;
        virtualPorts_[endpoint] = port;
        // Only destinations receive events, so only they need the way back from port number to
        // endpoint.
        if (!isSource) virtualDestinations_[port] = endpoint;
        return 0;
    }

    void disposeVirtualEndpoint(MIDIEndpointRef endpoint) override {
        std::lock_guard lock(mutex_);
        auto it = virtualPorts_.find(endpoint);
        if (it == virtualPorts_.end()) return;
        snd_seq_delete_simple_port(seq_, it->second);
        virtualDestinations_.erase(it->second);
        virtualPorts_.erase(it);
    }

    // A null address makes output address the events to whoever is subscribed to the source's
    // port.
    OSStatus publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        std::lock_guard lock(mutex_);
        auto it = virtualPorts_.find(source);
        if (it == virtualPorts_.end()) return kMIDIUnknownEndpoint;
        return output(list, it->second, nullptr);
    }

private:
    // mutex_ held. Encodes every packet into sequencer events, to one
    // destination or to the port's subscribers.
    OSStatus output(const MIDIPacketList* list, int fromPort, const Address* to) {
        // A new encoder for each call keeps an unfinished message from leaking into the next send,
        // while one split across packets of the same list can still be joined.
        snd_midi_event_t* encoder = nullptr;
        if (snd_midi_event_new(65536, &encoder) < 0) return kMIDIMessageSendErr;
        OSStatus status = 0;
        const MIDIPacket* packet = list->packet;
        for (std::uint32_t i = 0; i < list->numPackets; ++i) {
            const std::uint8_t* bytes = MIDIPacketData(packet);
            long remaining = packet->length;
            while (remaining > 0) {
                snd_seq_event_t event;
                snd_seq_ev_clear(&event);
                // Consumes bytes up to the end of one message. For 90 3C 64 90 40 64 the first
                // pass uses 3 bytes and yields a note-on, and the second does the same with the
                // other 3.
                long used = snd_midi_event_encode(encoder, bytes, remaining, &event);
                if (used <= 0) break;
                bytes += used;
                remaining -= used;
                // The bytes were taken in but do not complete a message yet; the encoder keeps
                // them.
                if (event.type == SND_SEQ_EVENT_NONE) continue;
                snd_seq_ev_set_source(&event, fromPort);
                if (to) snd_seq_ev_set_dest(&event, to->client, to->port);
                else snd_seq_ev_set_subs(&event);
                // Bypasses the sequencer's queues, so events go out immediately and the packets'
                // time stamps play no part.
                snd_seq_ev_set_direct(&event);
                // A failed event is remembered in the result, but the remaining events are still
                // tried.
                if (snd_seq_event_output_direct(seq_, &event) < 0) status = kMIDIMessageSendErr;
            }
            packet = MIDIPacketNext(packet);
        }
        snd_midi_event_free(encoder);
        return status;
    }

    void receive() {
        std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)));
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        std::vector<std::uint8_t> bytes(65536);
        while (running_) {
            // The timeout lets the loop look at running_ again even when nothing arrives.
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            bool rescanWanted = false;
            while (true) {
                snd_seq_event_t* event = nullptr;
                MIDIEndpointRef source = 0, destination = 0;
                long count = 0;
                {
                    std::lock_guard lock(mutex_);
                    // The handle is non-blocking, so an empty input gives a negative result and
                    // ends the draining. The event belongs to the sequencer's input buffer, which
                    // is why it is also decoded under this lock.
                    if (snd_seq_event_input(seq_, &event) < 0 || !event) break;
                    if (event->source.client == SND_SEQ_CLIENT_SYSTEM) {
                        // Only noted here, so a burst of announcements drained together costs one
                        // scan.
                        rescanWanted = true;
                        continue;
                    }
                    // The port an event arrived on decides first: a virtual destination takes it
                    // whoever sent it. Otherwise the sender's address must belong to a known
                    // source, or both refs stay 0 and the event is dropped.
                    if (auto it = virtualDestinations_.find(event->dest.port); it != virtualDestinations_.end())
                        destination = it->second;
                    else if (auto key = keyByAddress_.find({event->source.client, event->source.port});
                             key != keyByAddress_.end())
                        source = refByKey_[key->second];
                    count = snd_midi_event_decode(decoder_, bytes.data(), static_cast<long>(bytes.size()), event);
                }
                // Events with no MIDI byte form, such as subscription notices, decode to an error
                // and are passed over.
                if (count <= 0) continue;
                const auto now = MIDIServer::now();
                const auto size = static_cast<std::size_t>(count);
                // Called without mutex_, which is not recursive: a receiver that sends from its
                // callback would otherwise deadlock.
                if (destination) server_->deliverToDestination(destination, now, bytes.data(), size);
                else if (source) server_->deliverFromSource(source, now, bytes.data(), size);
            }
            if (rescanWanted) rescan();
        }
    }

    // Brings the server's list of other clients' ports up to date.
    void rescan() {
        struct Found {
            Address address;
            bool isSource;
            std::string key, name, clientName;
        };
        std::vector<Found> found;
        {
            std::lock_guard lock(mutex_);
            snd_seq_client_info_t* client;
            snd_seq_port_info_t* port;
            snd_seq_client_info_alloca(&client);
            snd_seq_port_info_alloca(&port);
            // The queries return the next number above the one set, so -1 starts at client 0, and
            // likewise at port 0 below.
            snd_seq_client_info_set_client(client, -1);
            while (snd_seq_query_next_client(seq_, client) >= 0) {
                const int id = snd_seq_client_info_get_client(client);
                // Skipping our own client keeps our virtual endpoints from being listed again as
                // external ones.
                if (id == self_ || id == SND_SEQ_CLIENT_SYSTEM) continue;
                std::string clientName = snd_seq_client_info_get_name(client);
                snd_seq_port_info_set_client(port, id);
                snd_seq_port_info_set_port(port, -1);
                while (snd_seq_query_next_port(seq_, port) >= 0) {
                    const unsigned caps = snd_seq_port_info_get_capability(port);
                    if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                    std::string portName = snd_seq_port_info_get_name(port);
                    Address address{id, snd_seq_port_info_get_port(port)};
                    // Client "Synth" with port "Main" gives "source:Synth:Main" and, if it also
                    // accepts input, "destination:Synth:Main". The prefix keeps the two directions
                    // apart in the shared maps.
                    std::string base = clientName + ":" + portName;
                    if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ))
                        found.push_back({address, true, "source:" + base, portName, clientName});
                    if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE))
                        found.push_back({address, false, "destination:" + base, portName, clientName});
                }
            }
        }
        std::set<std::string> present;
        bool changed = false;
        for (const auto& port : found) {
            present.insert(port.key);
            bool known;
            {
                std::lock_guard lock(mutex_);
                known = refByKey_.contains(port.key);
                // Refreshed for known keys too: if a client returns as 130 instead of 128 between
                // scans, its key and endpoint stay and sends go to 130.
                addressByKey_[port.key] = port.address;
                if (port.isSource) keyByAddress_[port.address] = port.key;
            }
            if (known) continue;
            MIDIEndpointRef ref = server_->addExternalEndpoint(
                port.isSource, port.key, port.name,
                {{std::string(kMIDIPropertyDisplayName), port.clientName + " " + port.name},
                 {std::string(kMIDIPropertyManufacturer), port.clientName},
                 {std::string(kMIDIPropertyDriverOwner), "ALSA"}});
            std::lock_guard lock(mutex_);
            refByKey_[port.key] = ref;
            changed = true;
        }
        std::vector<std::string> gone;
        {
            std::lock_guard lock(mutex_);
            for (auto it = refByKey_.begin(); it != refByKey_.end();) {
                if (present.contains(it->first)) {
                    ++it;
                    continue;
                }
                gone.push_back(it->first);
                addressByKey_.erase(it->first);
                // Must come before the erase below, since the predicate reads the key through the
                // iterator.
                std::erase_if(keyByAddress_, [&](const auto& entry) { return entry.second == it->first; });
                it = refByKey_.erase(it);
            }
        }
        for (const auto& key : gone) server_->removeExternalEndpoint(key);
        // One notice covers the whole scan, after the additions and removals have reached the
        // server.
        if (changed || !gone.empty()) server_->notifySetupChanged();
    }

    MIDIServer* server_ = nullptr;
    snd_seq_t* seq_ = nullptr;
    snd_midi_event_t* decoder_ = nullptr;
    int self_ = -1;
    int inPort_ = -1;
    int outPort_ = -1;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::map<std::string, Address> addressByKey_;
    // Holds sources only, to name the sender of an incoming event.
    std::map<Address, std::string> keyByAddress_;
    // Also the record of what the server has been told: a key found here is not added again, and
    // one no longer present is removed.
    std::map<std::string, MIDIEndpointRef> refByKey_;
    std::map<MIDIEndpointRef, int> virtualPorts_;
    std::map<int, MIDIEndpointRef> virtualDestinations_;
};

} // namespace

std::unique_ptr<MIDIBackend> makeALSAMIDIBackend() { return std::make_unique<ALSAMIDIBackend>(); }

} // namespace platform
